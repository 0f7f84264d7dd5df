// Linking the sheet to another: the chosen sheet stays chosen between two
// links, the label is emptied.
import type { Entity } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Button, Input, Select } from '@ombrail/ui';
import { useState, type FormEvent } from 'react';
import { RELATION_LABEL_MAX } from './model';

export interface RelationFormProps {
  /** The sheets outside the trash, the current one left out. */
  choices: readonly Entity[];
  onAdd: (targetId: string, label: string) => void;
}

export function RelationForm({ choices, onAdd }: RelationFormProps) {
  const t = useT();
  const [chosen, setChosen] = useState('');
  const [label, setLabel] = useState('');
  if (choices.length === 0) return <p className="om-caption om-muted">{t('world.relations.none')}</p>;
  // A chosen sheet gone meanwhile (trashed, deleted) gives way to the first.
  const target = choices.some((entity) => entity.id === chosen) ? chosen : choices[0]!.id;
  const untitled = t('world.sheet.untitled');
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onAdd(target, label.trim());
    setLabel('');
  };
  return (
    <form className="om-world-relform" onSubmit={submit}>
      <Select
        size="sm"
        label={t('world.relations.target')}
        value={target}
        onChange={(event) => setChosen(event.target.value)}
        options={choices.map((entity) => ({ value: entity.id, label: entity.name.trim() || untitled }))}
      />
      <Input
        size="sm"
        label={t('world.relations.label')}
        placeholder={t('world.relations.placeholder')}
        maxLength={RELATION_LABEL_MAX}
        value={label}
        onChange={(event) => setLabel(event.target.value)}
      />
      <Button type="submit" size="sm" variant="secondary" icon="plus">
        {t('world.relations.submit')}
      </Button>
    </form>
  );
}
