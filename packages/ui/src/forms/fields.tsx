import { useFormat, useT } from '@ombrail/i18n/react';
import { useState, type InputHTMLAttributes, type ReactNode, type SelectHTMLAttributes, type TextareaHTMLAttributes } from 'react';
import { Icon } from '../Icon';
import { useShortcutLabel } from '../base/keys';
import type { IconName } from '../icons';
import { cx } from '../utils';
import { describedBy, shown, useControllable, useFieldId } from './state';

/** The label, hint and error every text control accepts. */
export interface FieldTexts {
  label?: ReactNode;
  optional?: boolean;
  hint?: ReactNode;
  error?: ReactNode;
}

export interface FieldProps extends FieldTexts {
  id: string;
  counter?: ReactNode;
  className?: string;
  children?: ReactNode;
}


export function Field({ label, optional = false, hint, error, id, counter, className, children }: FieldProps) {
  const t = useT();
  return (
    <div className={cx('om-field', className)}>
      {shown(label) && (
        <label className="om-label" htmlFor={id}>
          {label}
          {optional && <span className="om-label-opt"> ({t('ui.field.optional')})</span>}
        </label>
      )}
      {children}
      {shown(error) ? (
        <p className="om-error-msg" id={`${id}-err`}>
          <Icon name="circle-x" size={16} />
          {error}
        </p>
      ) : (
        (shown(hint) || shown(counter)) && (
          <div className="om-between">
            {shown(hint) ? (
              <p className="om-hint" id={`${id}-hint`}>
                {hint}
              </p>
            ) : (
              <span />
            )}
            {shown(counter) && <span className="om-counter">{counter}</span>}
          </div>
        )
      )}
    </div>
  );
}


export interface InputProps extends FieldTexts, Omit<InputHTMLAttributes<HTMLInputElement>, 'size'> {
  icon?: IconName;
  suffix?: ReactNode;
  end?: ReactNode;
  size?: 'sm' | 'md';
}

const DATED = new Set(['date', 'time', 'datetime-local', 'month', 'week']);

export function Input({ label, optional, hint, error, icon, suffix, end, size = 'md', disabled, className, id, ...native }: InputProps) {
  const fieldId = useFieldId(id);
  return (
    <Field id={fieldId} label={label} optional={optional} hint={hint} error={error}>
      <div className={cx('om-control', shown(error) && 'om-control--error', disabled && 'om-control--disabled', size === 'sm' && 'om-control--sm', className)}>
        {icon !== undefined && <Icon name={icon} size={18} className="om-adorn" />}
        <input
          {...native}
          // An empty date field would show today's date greyed out as if it were a value.
          data-empty={DATED.has(native.type ?? '') && native.value === '' ? '' : undefined}
          id={fieldId}
          disabled={disabled}
          aria-invalid={shown(error) || undefined}
          aria-describedby={describedBy(fieldId, error, hint, native['aria-describedby'])}
        />
        {shown(suffix) && <span className="om-suffix">{suffix}</span>}
        {end !== undefined && <span className="om-adorn-end">{end}</span>}
      </div>
    </Field>
  );
}

export function PasswordInput(props: InputProps) {
  const t = useT();
  const [visible, setVisible] = useState(false);
  const toggle = (
    <button
      type="button"
      className="om-plain-btn"
      aria-label={t(visible ? 'ui.passwordInput.hide' : 'ui.passwordInput.show')}
      title={t(visible ? 'ui.passwordInput.hide' : 'ui.passwordInput.show')}
      disabled={props.disabled}
      onClick={() => setVisible(!visible)}
    >
      <Icon name={visible ? 'eye-off' : 'eye'} size={18} />
    </button>
  );
  return <Input type={visible ? 'text' : 'password'} icon="lock" autoComplete="current-password" end={toggle} {...props} />;
}

export type SelectOption = string | { value: string; label: string };

export interface SelectProps extends FieldTexts, Omit<SelectHTMLAttributes<HTMLSelectElement>, 'size'> {
  options: readonly SelectOption[];
  icon?: IconName;
  size?: 'sm' | 'md';
}

export function Select({ label, optional, hint, error, options, icon, size = 'md', disabled, className, id, ...native }: SelectProps) {
  const fieldId = useFieldId(id);
  return (
    <Field id={fieldId} label={label} optional={optional} hint={hint} error={error}>
      <div className={cx('om-control', shown(error) && 'om-control--error', disabled && 'om-control--disabled', size === 'sm' && 'om-control--sm', className)}>
        {icon !== undefined && <Icon name={icon} size={18} className="om-adorn" />}
        <select
          {...native}
          id={fieldId}
          disabled={disabled}
          aria-invalid={shown(error) || undefined}
          aria-describedby={describedBy(fieldId, error, hint, native['aria-describedby'])}
        >
          {options.map((option) => {
            const { value, label: text } = typeof option === 'string' ? { value: option, label: option } : option;
            return (
              <option key={value} value={value}>
                {text}
              </option>
            );
          })}
        </select>
        <Icon name="chevron-down" size={18} className="om-select-chev" />
      </div>
    </Field>
  );
}

export interface TextareaProps extends FieldTexts, TextareaHTMLAttributes<HTMLTextAreaElement> {
  max?: number;
  serif?: boolean;
}

export function Textarea({ label, optional, hint, error, max, serif = false, rows = 4, defaultValue, value, onChange, className, id, ...native }: TextareaProps) {
  const format = useFormat();
  const fieldId = useFieldId(id);
  const [typed, setTyped] = useState(String(defaultValue ?? ''));
  const count = value !== undefined ? String(value).length : typed.length;
  return (
    <Field
      id={fieldId}
      label={label}
      optional={optional}
      hint={hint}
      error={error}
      counter={max !== undefined ? `${format.number(count)} / ${format.number(max)}` : undefined}
    >
      <textarea
        {...native}
        id={fieldId}
        rows={rows}
        maxLength={max}
        {...(value !== undefined ? { value } : { defaultValue })}
        onChange={(event) => {
          setTyped(event.target.value);
          onChange?.(event);
        }}
        className={cx('om-textarea', serif && 'om-textarea--serif', shown(error) && 'om-control--error', className)}
        aria-invalid={shown(error) || undefined}
        aria-describedby={describedBy(fieldId, error, hint, native['aria-describedby'])}
      />
    </Field>
  );
}

export interface SearchFieldProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'size' | 'value' | 'defaultValue' | 'onChange'> {
  value?: string;
  defaultValue?: string;
  onChange?: (value: string) => void;
  placeholder?: string;
  /** The key hint (by default the palette's keys); null hides it. */
  kbd?: string | null;
  size?: 'sm' | 'md';
}

export function SearchField({ value, defaultValue, onChange, placeholder, kbd, size = 'sm', id, ...native }: SearchFieldProps) {
  const paletteKeys = useShortcutLabel()('CmdOrCtrl+K');
  const t = useT();
  const fieldId = useFieldId(id);
  const [text, setText] = useControllable(value, defaultValue ?? '', onChange);
  const name = placeholder ?? t('ui.searchField.placeholder');
  return (
    <div className={cx('om-search', size === 'sm' && 'om-search--sm')} role="search" aria-label={name}>
      <Icon name="search" size={18} />
      <label className="om-sr" htmlFor={fieldId}>
        {name}
      </label>
      <input {...native} id={fieldId} type="search" placeholder={name} value={text} onChange={(event) => setText(event.target.value)} />
      {kbd !== null && <kbd className="om-kbd">{kbd ?? paletteKeys}</kbd>}
    </div>
  );
}


