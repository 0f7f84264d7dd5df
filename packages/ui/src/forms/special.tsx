import { useFormat, useT } from '@ombrail/i18n/react';
import { useEffect, useRef, useState, type ClipboardEvent, type CSSProperties, type DragEvent, type KeyboardEvent } from 'react';
import { Button } from '../base/actions';
import { Icon } from '../Icon';
import type { IconName } from '../icons';
import { cx } from '../utils';
import { Field } from './fields';
import { describedBy, shown, useAheadOfOwner, useControllable, useFieldId } from './state';

const digitsOf = (text: string): string[] => text.match(/[0-9]/g) ?? [];

/** `length` boxes from a code: its characters from the first box on. */
const boxesOf = (code: string, length: number): string[] => Array.from({ length }, (_, i) => Array.from(code)[i] ?? '');

export interface OtpInputProps {
  length?: number;
  value?: string;
  label?: string;
  onChange?: (code: string) => void;
  onComplete?: (code: string) => void;
  error?: string;
  disabled?: boolean;
  id?: string;
  autoFocus?: boolean;
}

export function OtpInput({ length = 6, value, label, onChange, onComplete, error, disabled = false, id, autoFocus = false }: OtpInputProps) {
  const t = useT();
  const groupId = useFieldId(id);
  const refs = useRef<(HTMLInputElement | null)[]>([]);
  const [own, setOwn] = useState<string[]>(() => boxesOf(value ?? '', length));
  const controlled = value !== undefined && onChange !== undefined;
  const boxes = controlled ? boxesOf(value, length) : own;

  useEffect(() => {
    if (autoFocus) refs.current[0]?.focus();
  }, [autoFocus]);

  const focus = (index: number) => refs.current[Math.min(length - 1, Math.max(0, index))]?.focus();

  // An emptied box keeps its place on screen; the code reported just has one digit fewer.
  const commit = (next: string[]) => {
    if (!controlled) setOwn(next);
    const code = next.join('');
    onChange?.(code);
    if (next.every((box) => /^[0-9]$/.test(box))) onComplete?.(code);
  };

  const fill = (from: number, digits: string[]) => {
    const next = boxes.slice();
    digits.slice(0, length - from).forEach((digit, k) => {
      next[from + k] = digit;
    });
    commit(next);
    focus(from + digits.length);
  };

  const empty = (index: number) => {
    const next = boxes.slice();
    next[index] = '';
    commit(next);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>, index: number) => {
    if (/^[0-9]$/.test(event.key) && !event.ctrlKey && !event.metaKey) {
      event.preventDefault();
      fill(index, [event.key]);
    } else if (event.key === 'Backspace') {
      event.preventDefault();
      if (boxes[index] !== '') {
        empty(index);
      } else if (index > 0) {
        empty(index - 1);
        focus(index - 1);
      }
    } else if (event.key === 'ArrowLeft' || event.key === 'ArrowRight') {
      event.preventDefault();
      focus(index + (event.key === 'ArrowLeft' ? -1 : 1));
    }
  };

  // Virtual keyboards and automatic filling change the box without a usable key.
  const onInput = (text: string, index: number) => {
    const digits = digitsOf(text);
    if (digits.length > 0) fill(index, digits);
    else if (text === '') empty(index);
  };

  const onPaste = (event: ClipboardEvent<HTMLInputElement>, index: number) => {
    event.preventDefault();
    const digits = digitsOf(event.clipboardData.getData('text'));
    if (digits.length > 0) fill(index, digits);
  };

  return (
    <div className="om-field">
      <div
        className="om-otp"
        role="group"
        id={groupId}
        aria-label={label ?? t('ui.otpInput.label', { n: length })}
        aria-describedby={describedBy(groupId, error)}
      >
        {boxes.map((box, index) => (
          <input
            key={index}
            ref={(element) => {
              refs.current[index] = element;
            }}
            inputMode="numeric"
            maxLength={1}
            value={box}
            disabled={disabled}
            autoComplete={index === 0 ? 'one-time-code' : 'off'}
            aria-label={t('ui.otpInput.digit', { n: index + 1 })}
            aria-invalid={shown(error) || undefined}
            onFocus={(event) => event.target.select()}
            onKeyDown={(event) => onKeyDown(event, index)}
            onChange={(event) => onInput(event.target.value, index)}
            onPaste={(event) => onPaste(event, index)}
          />
        ))}
      </div>
      {shown(error) && (
        <p className="om-error-msg" id={`${groupId}-err`}>
          <Icon name="circle-x" size={16} />
          {error}
        </p>
      )}
    </div>
  );
}

export interface TagInputProps {
  label?: string;
  tags?: string[];
  onChange?: (tags: string[]) => void;
  placeholder?: string;
  id?: string;
  disabled?: boolean;
}

export function TagInput({ label, tags, onChange, placeholder, id, disabled = false }: TagInputProps) {
  const t = useT();
  const fieldId = useFieldId(id);
  const input = useRef<HTMLInputElement>(null);
  const [list, setList] = useControllable<string[]>(tags, [], onChange);
  const [draft, setDraft] = useState('');

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      const tag = draft.trim();
      if (tag !== '' && !list.includes(tag)) setList([...list, tag]);
      setDraft('');
    } else if (event.key === 'Backspace' && draft === '' && list.length > 0) {
      setList(list.slice(0, -1));
    }
  };

  const named = label ?? t('ui.tagInput.label');
  const remove = (tag: string) => {
    setList(list.filter((entry) => entry !== tag));
    input.current?.focus();
  };

  return (
    <Field id={fieldId} label={named}>
      <div className={cx('om-control om-taginput', disabled && 'om-control--disabled')}>
        {list.map((tag, index) => (
          <span key={`${tag}-${index}`} className="om-tag">
            {tag}
            <button type="button" aria-label={t('ui.tagInput.remove', { tag })} disabled={disabled} onClick={() => remove(tag)}>
              <Icon name="x" size={12} />
            </button>
          </span>
        ))}
        <input
          ref={input}
          id={fieldId}
          value={draft}
          placeholder={placeholder ?? t('ui.tagInput.placeholder')}
          // Named by its field's label (« Mots-clés »); without one, by what it does.
          aria-label={named === '' ? t('ui.tagInput.add') : undefined}
          disabled={disabled}
          onChange={(event) => setDraft(event.target.value)}
          onKeyDown={onKeyDown}
        />
      </div>
    </Field>
  );
}

export interface FileDropProps {
  title?: string;
  hint?: string;
  icon?: IconName;
  cta?: string;
  onFiles?: (files: File[]) => void;
  accept?: string;
  multiple?: boolean;
  disabled?: boolean;
}

export function FileDrop({ title, hint, icon = 'upload', cta, onFiles, accept, multiple = true, disabled = false }: FileDropProps) {
  const t = useT();
  const picker = useRef<HTMLInputElement>(null);
  // Drag leave also fires when the pointer moves onto a child: count entries.
  const entries = useRef(0);
  const [over, setOver] = useState(false);

  const report = (files: File[]) => {
    if (disabled || files.length === 0) return;
    onFiles?.(multiple ? files : files.slice(0, 1));
  };

  const onDragEnter = (event: DragEvent) => {
    event.preventDefault();
    entries.current += 1;
    if (!disabled) setOver(true);
  };
  const onDragLeave = () => {
    entries.current = Math.max(0, entries.current - 1);
    if (entries.current === 0) setOver(false);
  };
  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    entries.current = 0;
    setOver(false);
    report(Array.from(event.dataTransfer?.files ?? []));
  };

  return (
    <div
      className={cx('om-drop', over && 'om-drop--over')}
      onDragEnter={onDragEnter}
      onDragLeave={onDragLeave}
      onDragOver={(event) => event.preventDefault()}
      onDrop={onDrop}
    >
      <span className="om-drop-ico">
        <Icon name={icon} size={24} />
      </span>
      <p className="om-h4">{title ?? t('ui.fileDrop.title')}</p>
      <p className="om-small om-muted">{hint ?? t('ui.fileDrop.hint')}</p>
      <Button variant="secondary" size="sm" disabled={disabled} onClick={() => picker.current?.click()}>
        {cta ?? t('ui.fileDrop.cta')}
      </Button>
      <input
        ref={picker}
        type="file"
        hidden
        accept={accept}
        multiple={multiple}
        disabled={disabled}
        onChange={(event) => {
          report(Array.from(event.target.files ?? []));
          // Emptied so that picking the same file again is reported again.
          event.target.value = '';
        }}
      />
    </div>
  );
}

export interface SliderProps {
  label?: string;
  min?: number;
  max?: number;
  value?: number;
  unit?: string;
  step?: number;
  onChange?: (value: number) => void;
  disabled?: boolean;
  id?: string;
}

export function Slider({ label, min = 0, max = 100, value, unit = '', step = 1, onChange, disabled = false, id }: SliderProps) {
  const format = useFormat();
  const fieldId = useFieldId(id);
  const [own, setOwn] = useControllable(value, 50, onChange);
  // A stored value comes back late: a quick second step starts from the one shown.
  const [current, setCurrent] = useAheadOfOwner(own, setOwn);
  const text = unit === '' ? format.number(current) : `${format.number(current)}\u00a0${unit}`;
  const share = max > min ? ((current - min) / (max - min)) * 100 : 0;
  return (
    <div className="om-field">
      <div className="om-between">
        <label className="om-label" htmlFor={fieldId}>
          {label}
        </label>
        <span className="om-small om-muted om-num">{text}</span>
      </div>
      <input
        id={fieldId}
        className="om-slider"
        type="range"
        min={min}
        max={max}
        step={step}
        value={current}
        disabled={disabled}
        aria-valuetext={text}
        style={{ '--p': `${Math.min(100, Math.max(0, share))}%` } as CSSProperties}
        onChange={(event) => setCurrent(Number(event.target.value))}
      />
    </div>
  );
}
