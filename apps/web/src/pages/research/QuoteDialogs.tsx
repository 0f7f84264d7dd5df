// A quotation's text, locator and note; and the scenes it is used in.
import { useT } from '@ombrail/i18n/react';
import { Button, Checkbox, EmptyState, Input, Modal, Textarea } from '@ombrail/ui';
import { useState, type FormEvent } from 'react';
import type { SceneChoice } from './model';

export interface QuoteValues {
  text: string;
  locator: string;
  note: string;
}

export interface QuoteDialogProps {
  initial?: QuoteValues;
  onSubmit: (values: QuoteValues) => void;
  onClose: () => void;
}

export function QuoteDialog({ initial, onSubmit, onClose }: QuoteDialogProps) {
  const t = useT();
  const [values, setValues] = useState<QuoteValues>(initial ?? { text: '', locator: '', note: '' });
  const [missing, setMissing] = useState(false);
  const edit = (field: keyof QuoteValues) => (event: { target: { value: string } }) => setValues((was) => ({ ...was, [field]: event.target.value }));

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const text = values.text.trim();
    setMissing(text === '');
    if (text !== '') onSubmit({ text, locator: values.locator.trim(), note: values.note.trim() });
  };

  return (
    <Modal
      title={initial ? t('research.quotes.editTitle') : t('research.quotes.addTitle')}
      onClose={onClose}
      actions={
        <>
          <Button variant="ghost" onClick={onClose}>
            {t('common.cancel')}
          </Button>
          <Button type="submit" form="om-quote-form">
            {t('research.save')}
          </Button>
        </>
      }
    >
      <form id="om-quote-form" className="om-stack" noValidate onSubmit={submit}>
        <Textarea
          serif
          rows={5}
          label={t('research.quotes.text')}
          error={missing ? t('research.quotes.textRequired') : undefined}
          required
          autoFocus
          value={values.text}
          onChange={edit('text')}
        />
        <Input label={t('research.quotes.locator')} hint={t('research.quotes.locatorHint')} optional value={values.locator} onChange={edit('locator')} />
        <Textarea rows={2} label={t('research.quotes.note')} optional value={values.note} onChange={edit('note')} />
      </form>
    </Modal>
  );
}

export interface LinkScenesDialogProps {
  choices: readonly SceneChoice[];
  selected: readonly string[];
  onSubmit: (sceneIds: string[]) => void;
  onClose: () => void;
}

export function LinkScenesDialog({ choices, selected, onSubmit, onClose }: LinkScenesDialogProps) {
  const t = useT();
  const [ticked, setTicked] = useState(() => new Set(selected));
  const scenes = choices.filter((choice) => choice.selectable);
  const toggle = (id: string) =>
    setTicked((was) => {
      const next = new Set(was);
      if (!next.delete(id)) next.add(id);
      return next;
    });
  // In binder order, so links to scenes no longer in the manuscript drop out.
  const submit = () => onSubmit(scenes.filter((scene) => ticked.has(scene.id)).map((scene) => scene.id));

  return (
    <Modal
      title={t('research.link.title')}
      onClose={onClose}
      actions={
        <>
          <Button variant="ghost" onClick={onClose}>
            {t('common.cancel')}
          </Button>
          <Button disabled={scenes.length === 0} onClick={submit}>
            {t('research.save')}
          </Button>
        </>
      }
    >
      {scenes.length === 0 ? (
        <EmptyState icon="file-text" title={t('research.link.noScenes')} />
      ) : (
        <fieldset className="om-stack" style={{ gap: 4, border: 0, padding: 0, margin: 0 }}>
          <legend className="om-small om-muted">{t('research.link.hint')}</legend>
          {choices.map((choice) =>
            choice.selectable ? (
              <div key={choice.id} className="om-link-choice" style={{ paddingLeft: choice.depth * 16 }}>
                <Checkbox label={choice.title} checked={ticked.has(choice.id)} onChange={() => toggle(choice.id)} />
              </div>
            ) : (
              <div key={choice.id} className="om-link-choice om-small om-muted" style={{ paddingLeft: choice.depth * 16 }}>
                {choice.title}
              </div>
            ),
          )}
        </fieldset>
      )}
    </Modal>
  );
}
