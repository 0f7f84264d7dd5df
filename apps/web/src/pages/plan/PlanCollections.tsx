// Saved filters: apply, save, rename and remove, each outcome spoken.
import type { Collection } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Button, Input, MenuButton, Modal, Select } from '@ombrail/ui';
import { useMemo, useState, type FormEvent } from 'react';
import { useCollections } from '../../lib/hooks';
import { activeCount, sameFilter } from './filters';
import type { PlanFilterState } from './usePlanFilter';

const NAME_MAX = 80;

export function PlanCollections({ projectId, plan }: { projectId: string; plan: PlanFilterState }) {
  const t = useT();
  const { collections, version } = useCollections(projectId);
  const [dialog, setDialog] = useState<'save' | 'rename' | null>(null);
  const [said, setSaid] = useState('');
  const list = useMemo<Collection[]>(() => (collections ? collections.list() : []), [collections, version]);
  const { filter, search } = plan;
  const applied = list.find((collection) => collection.id === search.col && sameFilter(collection.filter, filter));

  const attempt = (action: () => string) => {
    try {
      setSaid(action());
    } catch {
      setSaid(t('plan.collections.failed'));
    }
  };
  const choose = (id: string) => {
    const chosen = list.find((collection) => collection.id === id);
    if (chosen) plan.setFilter(chosen.filter, chosen.id);
    else plan.clear();
  };
  const submit = (name: string) => {
    const mode = dialog;
    setDialog(null);
    if (!collections) return;
    if (mode === 'save') {
      attempt(() => {
        const id = collections.add(name, filter);
        plan.setFilter(filter, id);
        return t('plan.collections.saved', { name });
      });
    } else if (mode === 'rename' && applied) {
      attempt(() => {
        collections.update(applied.id, { name });
        return t('plan.collections.renamed', { name });
      });
    }
  };
  const remove = (collection: Collection) =>
    attempt(() => {
      collections!.remove(collection.id);
      plan.setFilter(filter);
      return t('plan.collections.removed', { name: collection.name });
    });

  return (
    <div className="om-plan-collections">
      <Select
        size="sm"
        label={t('plan.collections.label')}
        value={applied?.id ?? ''}
        disabled={list.length === 0}
        onChange={(event) => choose(event.target.value)}
        options={[
          { value: '', label: list.length === 0 ? t('plan.collections.empty') : t('plan.collections.none') },
          ...list.map((collection) => ({ value: collection.id, label: collection.name })),
        ]}
      />
      <Button size="sm" variant="secondary" icon="bookmark" disabled={!collections || activeCount(filter) === 0} onClick={() => setDialog('save')}>
        {t('plan.collections.save')}
      </Button>
      {applied && (
        <MenuButton
          size="sm"
          icon="more-horizontal"
          label={t('plan.collections.actions', { name: applied.name })}
          items={[
            { icon: 'pencil', label: t('plan.collections.rename'), onSelect: () => setDialog('rename') },
            { icon: 'trash-2', label: t('plan.collections.remove'), danger: true, onSelect: () => remove(applied) },
          ]}
        />
      )}
      <p className="om-sr" role="status" aria-live="polite">
        {said}
      </p>
      {dialog && (
        <NameDialog
          mode={dialog}
          initial={dialog === 'rename' ? (applied?.name ?? '') : ''}
          onSubmit={submit}
          onClose={() => setDialog(null)}
        />
      )}
    </div>
  );
}

export interface NameDialogProps {
  mode: 'save' | 'rename';
  initial: string;
  onSubmit: (name: string) => void;
  onClose: () => void;
}

export function NameDialog({ mode, initial, onSubmit, onClose }: NameDialogProps) {
  const t = useT();
  const [name, setName] = useState(initial);
  const [error, setError] = useState('');
  const formId = `plan-collection-${mode}`;
  const submit = (event: FormEvent) => {
    event.preventDefault();
    const trimmed = name.trim();
    if (trimmed === '') setError(t('plan.collections.nameRequired'));
    else onSubmit(trimmed);
  };
  return (
    <Modal
      title={t(mode === 'save' ? 'plan.collections.saveTitle' : 'plan.collections.renameTitle')}
      onClose={onClose}
      actions={
        <>
          <Button variant="secondary" onClick={onClose}>
            {t('plan.collections.cancel')}
          </Button>
          <Button type="submit" form={formId} icon="check">
            {t(mode === 'save' ? 'plan.collections.saveSubmit' : 'plan.collections.renameSubmit')}
          </Button>
        </>
      }
    >
      <form id={formId} onSubmit={submit} noValidate>
        <Input
          label={t('plan.collections.name')}
          value={name}
          maxLength={NAME_MAX}
          autoFocus
          error={error || undefined}
          onChange={(event) => {
            setName(event.target.value);
            setError('');
          }}
        />
      </form>
    </Modal>
  );
}
