// One control per template field of a sheet, by the field's kind.
import type { Entity, FieldDef, FieldValue } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Alert, IconButton, Input, isPlainClick, Select, Textarea } from '@ombrail/ui';
import { useState, type MouseEvent } from 'react';
import { useAsset } from '../../lib/hooks';
import { ImageButton, useImageImport } from './images';
import { fieldText, parseNumber, relationIds } from './model';

export interface EntityLinks {
  /** The sheets outside the trash, the current one included. */
  entities: readonly Entity[];
  hrefFor: (entityId: string) => string;
  open: (entityId: string) => void;
}

export interface FieldEditorProps {
  projectId: string;
  /** The edited sheet: never offered in its own relation fields. */
  entityId: string;
  field: FieldDef;
  value: FieldValue | undefined;
  links: EntityLinks;
  onChange: (value: FieldValue) => void;
  /** For a role that may not change the sheet: the value shown, nothing offered to change it. */
  readOnly?: boolean;
}

export function FieldEditor({ projectId, entityId, field, value, links, onChange, readOnly = false }: FieldEditorProps) {
  const t = useT();
  const label = field.label.trim() || t('world.templates.untitledField');
  // The typed controls read the stored value when they appear; the writer's keystrokes lead from then on.
  const [initial] = useState(() => fieldText(value));
  switch (field.kind) {
    case 'longtext':
      return (
        <div className="om-field-wide">
          <Textarea label={label} rows={4} serif defaultValue={initial} readOnly={readOnly} onChange={(event) => onChange(event.target.value)} />
        </div>
      );
    case 'number':
      return <Input size="sm" label={label} inputMode="decimal" defaultValue={initial} readOnly={readOnly} onChange={(event) => onChange(parseNumber(event.target.value))} />;
    case 'date':
      return <Input size="sm" type="date" label={label} defaultValue={initial} readOnly={readOnly} onChange={(event) => onChange(event.target.value === '' ? null : event.target.value)} />;
    case 'list':
      return (
        <Select
          size="sm"
          label={label}
          value={typeof value === 'string' ? value : ''}
          disabled={readOnly}
          onChange={(event) => onChange(event.target.value === '' ? null : event.target.value)}
          options={[{ value: '', label: t('world.field.choose') }, ...(field.options ?? []).map((option) => ({ value: option, label: option }))]}
        />
      );
    case 'image':
      return <ImageField projectId={projectId} label={label} assetId={typeof value === 'string' && value !== '' ? value : null} onChange={readOnly ? undefined : onChange} />;
    case 'relation':
      return <RelationField entityId={entityId} label={label} ids={relationIds(value)} links={links} onChange={readOnly ? undefined : onChange} />;
    default:
      return <Input size="sm" label={label} defaultValue={initial} readOnly={readOnly} onChange={(event) => onChange(event.target.value)} />;
  }
}

/** Without `onChange`, the image alone: nothing to import or remove. */
function ImageField({ projectId, label, assetId, onChange }: { projectId: string; label: string; assetId: string | null; onChange?: (value: FieldValue) => void }) {
  const t = useT();
  const asset = useAsset(assetId, projectId);
  const upload = useImageImport(projectId, 'image', (value) => onChange?.(value));
  return (
    <div role="group" aria-label={label} className="om-field-wide om-stack" style={{ gap: 8 }}>
      <span className="om-label">{label}</span>
      {assetId === null ? (
        <p className="om-caption om-muted">{t('world.field.imageNone')}</p>
      ) : asset.status === 'ready' && asset.url ? (
        <img className="om-world-image" src={asset.url} alt={label} />
      ) : (
        <p className="om-caption om-muted" role="status">
          {asset.status === 'loading' ? t('world.field.imageLoading') : t('world.field.imageMissing')}
        </p>
      )}
      {onChange && (
        <div className="om-row" style={{ gap: 8 }}>
          <ImageButton label={assetId === null ? t('world.field.imageImport') : t('world.field.imageReplace')} busy={upload.busy} onFile={(file) => void upload.importFile(file)} />
          {assetId !== null && <IconButton icon="x" size="sm" label={t('world.field.imageRemove', { label })} onClick={() => onChange(null)} />}
        </div>
      )}
      {upload.error !== '' && <Alert tone="danger">{upload.error}</Alert>}
    </div>
  );
}

/** A plain primary click stays in the application; any other keeps the link's own behaviour. */
function routedClick(go: () => void) {
  return (event: MouseEvent) => {
    if (!isPlainClick(event)) return;
    event.preventDefault();
    go();
  };
}

interface RelationFieldProps {
  entityId: string;
  label: string;
  ids: readonly string[];
  links: EntityLinks;
  /** Without it, the links alone: nothing to add or remove. */
  onChange?: (value: FieldValue) => void;
}

function RelationField({ entityId, label, ids, links, onChange }: RelationFieldProps) {
  const t = useT();
  const addLabel = t('world.field.relationAdd', { label });
  const byId = new Map(links.entities.map((entity) => [entity.id, entity]));
  const linked = ids.flatMap((id) => {
    const entity = byId.get(id);
    return entity ? [entity] : [];
  });
  const free = links.entities.filter((entity) => entity.id !== entityId && !ids.includes(entity.id));
  const untitled = t('world.sheet.untitled');
  return (
    <div role="group" aria-label={label} className="om-field-wide om-stack" style={{ gap: 8 }}>
      <span className="om-label">{label}</span>
      {linked.length === 0 ? (
        <p className="om-caption om-muted">{t('world.field.relationNone')}</p>
      ) : (
        <ul className="om-row" style={{ gap: 6, listStyle: 'none', margin: 0, padding: 0 }}>
          {linked.map((entity) => {
            const name = entity.name.trim() || untitled;
            return (
              <li key={entity.id} className="om-tag">
                <a href={links.hrefFor(entity.id)} onClick={routedClick(() => links.open(entity.id))}>
                  {name}
                </a>
                {onChange && <IconButton icon="x" size="sm" label={t('world.field.relationRemove', { name, label })} onClick={() => onChange(ids.filter((id) => id !== entity.id))} />}
              </li>
            );
          })}
        </ul>
      )}
      {onChange && free.length > 0 && (
        <Select
          size="sm"
          aria-label={addLabel}
          value=""
          onChange={(event) => event.target.value !== '' && onChange([...ids, event.target.value])}
          options={[{ value: '', label: addLabel }, ...free.map((entity) => ({ value: entity.id, label: entity.name.trim() || untitled }))]}
        />
      )}
    </div>
  );
}
