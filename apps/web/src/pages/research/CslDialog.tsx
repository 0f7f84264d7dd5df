// The bibliographic form: a new book, or the data of any source.
import type { CslItem } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Button, Input, Modal, Select, TagInput, Textarea } from '@ombrail/ui';
import { useState, type FormEvent } from 'react';
import { CSL_TYPES, cslToForm, formToCsl, validateCslForm, type CslFormError, type CslFormValues } from './model';

export interface CslDialogResult {
  title: string;
  csl: CslItem;
  notes: string;
  tags: string[];
}

export interface CslDialogProps {
  mode: 'book' | 'edit';
  initial?: { title?: string; csl?: CslItem | null; notes?: string; tags?: string[]; type?: string; url?: string | null };
  onSubmit: (result: CslDialogResult) => void;
  onClose: () => void;
}

type TextField = Exclude<keyof CslFormValues, 'type' | 'title' | 'authors'>;
/** The optional fields, by row. */
const ROWS: readonly (readonly TextField[])[] = [['containerTitle'], ['publisher', 'place'], ['year', 'edition'], ['volume', 'issue', 'page'], ['isbn', 'doi'], ['url', 'language']];

export function CslDialog({ mode, initial, onSubmit, onClose }: CslDialogProps) {
  const t = useT();
  const [values, setValues] = useState<CslFormValues>(() =>
    cslToForm(initial?.csl ?? null, { type: initial?.type ?? 'book', title: initial?.title ?? '', url: initial?.url ?? '' }),
  );
  const [notes, setNotes] = useState(initial?.notes ?? '');
  const [tags, setTags] = useState<string[]>(initial?.tags ?? []);
  const [errors, setErrors] = useState<readonly CslFormError[]>([]);
  const set = (field: keyof CslFormValues) => (event: { target: { value: string } }) => setValues((was) => ({ ...was, [field]: event.target.value }));
  const error = (field: CslFormError) => (errors.includes(field) ? t(`research.csl.errors.${field}`) : undefined);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const found = validateCslForm(values);
    setErrors(found);
    if (found.length === 0) onSubmit({ title: values.title.trim(), csl: formToCsl(values, initial?.csl ?? null), notes, tags });
  };

  const types = (CSL_TYPES as readonly string[]).includes(values.type) ? CSL_TYPES : [...CSL_TYPES, values.type];

  return (
    <Modal
      size="lg"
      title={mode === 'book' ? t('research.book.title') : t('research.csl.title')}
      onClose={onClose}
      actions={
        <>
          <Button variant="ghost" onClick={onClose}>
            {t('common.cancel')}
          </Button>
          <Button type="submit" form="om-csl-form">
            {mode === 'book' ? t('research.book.submit') : t('research.csl.submit')}
          </Button>
        </>
      }
    >
      <form id="om-csl-form" className="om-stack" noValidate onSubmit={submit}>
        <div className="om-row" style={{ gap: 12, alignItems: 'flex-start', flexWrap: 'wrap' }}>
          <Select
            label={t('research.csl.type')}
            value={values.type}
            onChange={set('type')}
            options={types.map((type) => ({ value: type, label: (CSL_TYPES as readonly string[]).includes(type) ? t(`research.csl.types.${type}`) : type }))}
          />
          <div className="om-grow">
            <Input label={t('research.csl.titleField')} required autoFocus value={values.title} onChange={set('title')} error={error('title')} />
          </div>
        </div>
        <Textarea rows={3} optional label={t('research.csl.authors')} hint={t('research.csl.authorsHint')} value={values.authors} onChange={set('authors')} />
        {ROWS.map((row) => (
          <div key={row.join()} className="om-row" style={{ gap: 12, alignItems: 'flex-start', flexWrap: 'wrap' }}>
            {row.map((field) => (
              <div key={field} className="om-grow" style={{ minWidth: 140 }}>
                <Input
                  optional
                  label={t(`research.csl.${field}`)}
                  value={values[field]}
                  onChange={set(field)}
                  {...(field === 'year' ? { inputMode: 'numeric' as const, error: error('year') } : {})}
                  {...(field === 'url' ? { type: 'url', inputMode: 'url' as const, error: error('url') } : {})}
                />
              </div>
            ))}
          </div>
        ))}
        <TagInput label={t('research.csl.tags')} tags={tags} onChange={setTags} />
        <Textarea rows={3} optional label={t('research.notes.label')} value={notes} onChange={(event) => setNotes(event.target.value)} />
      </form>
    </Modal>
  );
}
