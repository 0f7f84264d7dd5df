// The built-in entity templates. Their identifiers and field identifiers are
// stable, so two devices creating them offline write the same keys.
import { contentLanguage } from '../project/templates';

export const FIELD_KINDS = ['text', 'longtext', 'number', 'date', 'list', 'image', 'relation'] as const;
export type FieldKind = (typeof FIELD_KINDS)[number];

export interface FieldDef {
  id: string;
  label: string;
  kind: FieldKind;
  /** Present only for a field that has options, such as a list. */
  options?: string[];
}

export type BuiltinTemplate = 'character' | 'place' | 'object';

export interface EntityTemplate {
  id: string;
  name: string;
  icon: string;
  builtin: BuiltinTemplate | null;
  fields: FieldDef[];
  createdAt: number;
}

export const BUILTIN_TEMPLATES: readonly BuiltinTemplate[] = ['character', 'place', 'object'];

type Pair = readonly [fr: string, en: string];

function field(id: string, [fr, en]: Pair, kind: FieldKind, french: boolean, options?: readonly [fr: readonly string[], en: readonly string[]]): FieldDef {
  const def: FieldDef = { id, label: french ? fr : en, kind };
  if (options) def.options = [...(french ? options[0] : options[1])];
  return def;
}

/** The three built-in templates in the project's language (French or English); new objects at every call. */
export function defaultTemplates(language: string): EntityTemplate[] {
  const fr = contentLanguage(language) === 'fr';
  const make = (builtin: BuiltinTemplate, [nameFr, nameEn]: Pair, icon: string, fields: FieldDef[]): EntityTemplate => ({
    id: `tpl-${builtin}`,
    name: fr ? nameFr : nameEn,
    icon,
    builtin,
    fields,
    createdAt: 0,
  });
  return [
    make('character', ['Personnage', 'Character'], 'user-round', [
      field('role', ['Rôle', 'Role'], 'list', fr, [
        ['principal', 'secondaire', 'figurant'],
        ['main', 'secondary', 'extra'],
      ]),
      field('age', ['Âge', 'Age'], 'number', fr),
      field('appearance', ['Apparence', 'Appearance'], 'longtext', fr),
      field('personality', ['Caractère', 'Personality'], 'longtext', fr),
      field('goal', ['Objectif', 'Goal'], 'text', fr),
      field('relations', ['Relations', 'Relationships'], 'relation', fr),
    ]),
    make('place', ['Lieu', 'Place'], 'map-pin', [
      field('kind', ['Type', 'Type'], 'text', fr),
      field('era', ['Époque', 'Era'], 'text', fr),
      field('description', ['Description', 'Description'], 'longtext', fr),
      field('atmosphere', ['Atmosphère', 'Atmosphere'], 'longtext', fr),
    ]),
    make('object', ['Objet', 'Object'], 'box', [
      field('owner', ['Propriétaire', 'Owner'], 'relation', fr),
      field('origin', ['Origine', 'Origin'], 'text', fr),
      field('description', ['Description', 'Description'], 'longtext', fr),
    ]),
  ];
}
