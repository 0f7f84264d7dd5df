// Creating a sheet and deleting one for ever.
import type { EntityTemplate } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Alert, Button, Input, Modal, Select } from '@ombrail/ui';
import { useState, type FormEvent } from 'react';
import { NAME_MAX } from './model';

export interface NewEntityDialogProps {
  templates: readonly EntityTemplate[];
  defaultTemplateId?: string;
  onCreate: (name: string, templateId: string) => void;
  onClose: () => void;
}

export function NewEntityDialog({ templates, defaultTemplateId, onCreate, onClose }: NewEntityDialogProps) {
  const t = useT();
  const [name, setName] = useState('');
  const [error, setError] = useState('');
  const [templateId, setTemplateId] = useState(
    templates.some((template) => template.id === defaultTemplateId) ? defaultTemplateId! : (templates[0]?.id ?? ''),
  );
  const submit = (event: FormEvent) => {
    event.preventDefault();
    const trimmed = name.trim();
    if (trimmed === '') setError(t('world.create.nameRequired'));
    else if (templateId !== '') onCreate(trimmed, templateId);
  };
  const sorted = [...templates].sort((a, b) => a.name.localeCompare(b.name));
  return (
    <Modal
      title={t('world.create.title')}
      onClose={onClose}
      actions={
        <>
          <Button variant="secondary" onClick={onClose}>
            {t('world.create.cancel')}
          </Button>
          <Button type="submit" form="world-new-entity" icon="plus" disabled={templateId === ''}>
            {t('world.create.submit')}
          </Button>
        </>
      }
    >
      <form id="world-new-entity" className="om-stack" onSubmit={submit} noValidate>
        <Input
          label={t('world.create.name')}
          value={name}
          maxLength={NAME_MAX}
          autoFocus
          error={error || undefined}
          onChange={(event) => {
            setName(event.target.value);
            setError('');
          }}
        />
        <Select
          label={t('world.create.template')}
          value={templateId}
          onChange={(event) => setTemplateId(event.target.value)}
          options={sorted.map((template) => ({ value: template.id, label: template.name }))}
        />
      </form>
    </Modal>
  );
}

export interface DeleteEntityDialogProps {
  name: string;
  onConfirm: () => Promise<void>;
  onClose: () => void;
}

export function DeleteEntityDialog({ name, onConfirm, onClose }: DeleteEntityDialogProps) {
  const t = useT();
  const [busy, setBusy] = useState(false);
  const [failed, setFailed] = useState(false);
  const confirm = async () => {
    setBusy(true);
    setFailed(false);
    try {
      await onConfirm();
    } catch {
      setBusy(false);
      setFailed(true);
    }
  };
  return (
    <Modal
      title={t('world.trash.confirmTitle')}
      onClose={onClose}
      actions={
        <>
          <Button variant="secondary" onClick={onClose}>
            {t('world.trash.cancel')}
          </Button>
          <Button variant="danger" icon="trash-2" loading={busy} onClick={() => void confirm()}>
            {t('world.trash.delete')}
          </Button>
        </>
      }
    >
      {failed && <Alert tone="danger">{t('world.trash.deleteFailed')}</Alert>}
      <p>{t('world.trash.confirmText', { name })}</p>
    </Modal>
  );
}
