// The sheet templates: their names, icons and ordered fields. Every field
// change writes the template's whole field list at once.
import { FIELD_KINDS, newId, type EntityTemplate, type FieldDef, type FieldKind, type ProjectWorld } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Alert, Button, Icon, IconButton, Input, Modal, Select } from '@ombrail/ui';
import { useMemo, useState } from 'react';
import { moveField, parseOptions, TEMPLATE_ICONS, templateIcon, templateUses } from './model';

export interface TemplatesDialogProps {
  world: ProjectWorld;
  /** The world's version: the dialog reads the templates again at each change. */
  version: number;
  initialId?: string;
  onClose: () => void;
}

export function TemplatesDialog({ world, version, initialId, onClose }: TemplatesDialogProps) {
  const t = useT();
  const templates = useMemo(() => world.templates(), [world, version]);
  const uses = useMemo(() => [...world.entities(), ...world.trashedEntities()], [world, version]);
  const [chosen, setChosen] = useState(initialId);
  const [notice, setNotice] = useState('');
  const current = templates.find((template) => template.id === chosen) ?? templates[0];

  const choose = (id: string) => {
    setChosen(id);
    setNotice('');
  };
  const add = () => choose(world.addTemplate({ name: t('world.templates.newName'), icon: 'tag', fields: [] }));
  const remove = (template: EntityTemplate) => {
    world.removeTemplate(template.id);
    setChosen(templates.find((other) => other.id !== template.id)?.id);
    setNotice(t('world.templates.deleted', { name: template.name }));
  };

  return (
    <Modal title={t('world.templates.title')} size="lg" onClose={onClose}>
      <div className="om-stack">
        {notice !== '' && (
          <Alert tone="success" onClose={() => setNotice('')}>
            {notice}
          </Alert>
        )}
        <div className="om-row" style={{ gap: 8 }}>
          <ul className="om-row" aria-label={t('world.templates.list')} style={{ gap: 6, listStyle: 'none', margin: 0, padding: 0 }}>
            {templates.map((template) => (
              <li key={template.id}>
                <button type="button" className="om-chip" aria-pressed={template.id === current?.id} onClick={() => choose(template.id)}>
                  <Icon name={templateIcon(template)} size={14} />
                  {template.name}
                </button>
              </li>
            ))}
          </ul>
          <Button size="sm" variant="secondary" icon="plus" onClick={add}>
            {t('world.templates.add')}
          </Button>
        </div>
        {current && <TemplateEditor key={current.id} world={world} template={current} uses={templateUses(uses, current.id)} onRemove={() => remove(current)} />}
      </div>
    </Modal>
  );
}

interface EditorProps {
  world: ProjectWorld;
  template: EntityTemplate;
  uses: number;
  onRemove: () => void;
}

function TemplateEditor({ world, template, uses, onRemove }: EditorProps) {
  const t = useT();
  const write = (fields: FieldDef[]) => world.updateTemplate(template.id, { fields });
  const change = (index: number, patch: Partial<FieldDef>) => write(template.fields.map((field, k) => (k === index ? { ...field, ...patch } : field)));
  const reason = template.builtin !== null ? t('world.templates.builtin') : uses > 0 ? t('world.templates.inUse', { n: uses }) : '';
  return (
    <div className="om-stack">
      <div className="om-row" style={{ gap: 12, alignItems: 'flex-end' }}>
        <Input
          size="sm"
          label={t('world.templates.name')}
          defaultValue={template.name}
          onChange={(event) => event.target.value.trim() !== '' && world.updateTemplate(template.id, { name: event.target.value })}
        />
        <Select
          size="sm"
          label={t('world.templates.icon')}
          value={templateIcon(template)}
          onChange={(event) => world.updateTemplate(template.id, { icon: event.target.value })}
          options={TEMPLATE_ICONS.map((icon) => ({ value: icon, label: t(`world.icon.${icon}`) }))}
        />
      </div>
      <h3 className="om-h4">{t('world.templates.fields')}</h3>
      {template.fields.length === 0 ? (
        <p className="om-small om-muted">{t('world.templates.noFields')}</p>
      ) : (
        <ol className="om-world-tfields">
          {template.fields.map((field, index) => {
            const label = field.label.trim() || t('world.templates.untitledField');
            return (
              <li key={field.id} className="om-world-tfield">
                <Input size="sm" label={t('world.templates.fieldLabel')} defaultValue={field.label} onChange={(event) => change(index, { label: event.target.value })} />
                <Select
                  size="sm"
                  label={t('world.templates.fieldKind')}
                  value={field.kind}
                  onChange={(event) => {
                    const kind = event.target.value as FieldKind;
                    change(index, kind === 'list' ? { kind, options: field.options ?? [] } : { kind });
                  }}
                  options={FIELD_KINDS.map((kind) => ({ value: kind, label: t(`world.kind.${kind}`) }))}
                />
                {field.kind === 'list' && (
                  <Input
                    size="sm"
                    label={t('world.templates.options')}
                    hint={t('world.templates.optionsHint')}
                    defaultValue={(field.options ?? []).join(', ')}
                    onChange={(event) => change(index, { options: parseOptions(event.target.value) })}
                  />
                )}
                <span className="om-row" style={{ gap: 2 }}>
                  <IconButton icon="chevron-up" size="sm" label={t('world.templates.moveUp', { label })} disabled={index === 0} onClick={() => write(moveField(template.fields, index, -1))} />
                  <IconButton
                    icon="chevron-down"
                    size="sm"
                    label={t('world.templates.moveDown', { label })}
                    disabled={index === template.fields.length - 1}
                    onClick={() => write(moveField(template.fields, index, 1))}
                  />
                  <IconButton icon="trash-2" size="sm" label={t('world.templates.removeField', { label })} onClick={() => write(template.fields.filter((_, k) => k !== index))} />
                </span>
              </li>
            );
          })}
        </ol>
      )}
      <div className="om-row" style={{ gap: 8 }}>
        <Button size="sm" variant="secondary" icon="plus" onClick={() => write([...template.fields, { id: newId(), label: t('world.templates.newField'), kind: 'text' }])}>
          {t('world.templates.addField')}
        </Button>
        <span className="om-grow" />
        {reason !== '' && <span className="om-caption om-muted">{reason}</span>}
        <Button size="sm" variant="danger" icon="trash-2" disabled={reason !== ''} onClick={onRemove}>
          {t('world.templates.delete')}
        </Button>
      </div>
    </div>
  );
}
