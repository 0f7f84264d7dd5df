import { useT } from '@ombrail/i18n/react';
import type { ReactNode } from 'react';
import { Badge } from '../../base/display';
import { Alert } from '../../base/feedback';
import { OptionCard } from '../../forms/choices';
import type { IconName } from '../../icons';
import { useControllable } from '../../writing/controllable';

export type ConflictStrategy = 'crdt' | 'lww' | 'manual';
export type EncryptionMode = 'standard' | 'vault' | 'e2ee';

interface Choice<T extends string> {
  value: T;
  icon: IconName;
  badge?: ReactNode;
}

interface ChoicesProps<T extends string> {
  /** Catalogue prefix of the legend and of each choice's title and description. */
  keys: string;
  choices: readonly Choice<T>[];
  value: T | undefined;
  initial: T;
  onChange?: (value: T) => void;
  name: string;
  disabled?: boolean;
  intro?: ReactNode;
  note?: ReactNode;
}

/** A field set of radio cards; the browser's own radio group gives the arrow keys. */
function Choices<T extends string>({ keys, choices, value, initial, onChange, name, disabled, intro, note }: ChoicesProps<T>) {
  const t = useT();
  const [current, setCurrent] = useControllable(value, initial, onChange);
  return (
    <fieldset className="om-fieldset" disabled={disabled}>
      <legend className="om-h3">{t(`${keys}.legend`)}</legend>
      {intro}
      <div className="om-stack om-choices">
        {choices.map((choice) => (
          <OptionCard
            key={choice.value}
            name={name}
            value={choice.value}
            checked={current === choice.value}
            onChange={(on) => {
              if (on) setCurrent(choice.value);
            }}
            icon={choice.icon}
            title={t(`${keys}.${choice.value}.title`)}
            description={t(`${keys}.${choice.value}.description`)}
            badge={choice.badge}
          />
        ))}
      </div>
      {note}
    </fieldset>
  );
}

export interface ConflictStrategyPickerProps {
  value?: ConflictStrategy;
  defaultValue?: ConflictStrategy;
  onChange?: (value: ConflictStrategy) => void;
  name?: string;
  /** Saving: the choice is frozen. */
  disabled?: boolean;
}

export function ConflictStrategyPicker({ value, defaultValue = 'crdt', onChange, name = 'conflict', disabled = false }: ConflictStrategyPickerProps) {
  const t = useT();
  const choices: Choice<ConflictStrategy>[] = [
    { value: 'crdt', icon: 'git-merge', badge: <Badge tone="primary">{t('ui.conflictStrategyPicker.recommended')}</Badge> },
    { value: 'lww', icon: 'history' },
    { value: 'manual', icon: 'git-compare' },
  ];
  return (
    <Choices
      keys="ui.conflictStrategyPicker"
      choices={choices}
      value={value}
      initial={defaultValue}
      onChange={onChange}
      name={name}
      disabled={disabled}
      intro={<p className="om-muted">{t('ui.conflictStrategyPicker.intro')}</p>}
    />
  );
}

export interface EncryptionPickerProps {
  value?: EncryptionMode;
  defaultValue?: EncryptionMode;
  onChange?: (value: EncryptionMode) => void;
  name?: string;
}

const ENCRYPTION_CHOICES: readonly Choice<EncryptionMode>[] = [
  { value: 'standard', icon: 'shield' },
  { value: 'vault', icon: 'lock' },
  { value: 'e2ee', icon: 'key-round' },
];

export function EncryptionPicker({ value, defaultValue = 'standard', onChange, name = 'enc' }: EncryptionPickerProps) {
  const t = useT();
  return (
    <Choices
      keys="ui.encryptionPicker"
      choices={ENCRYPTION_CHOICES}
      value={value}
      initial={defaultValue}
      onChange={onChange}
      name={name}
      note={
        <Alert tone="warning" icon="triangle-alert" title={t('ui.encryptionPicker.warningTitle')}>
          {t('ui.encryptionPicker.warningBody')}
        </Alert>
      }
    />
  );
}
