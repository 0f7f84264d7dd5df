// The scene's notes: a draft typed freely, saved 600 ms after the last
// keystroke, on leaving the field, when the inspector goes, the page hides or
// the window closes; leaving the page asks first while a draft waits. The
// notes are one value of the node, so a value from elsewhere replaces the
// draft only when no local change is waiting; otherwise the draft is saved
// over it. A role that does not edit the structure reads the notes only.
import type { ProjectStructure } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Textarea } from '@ombrail/ui';
import { useEffect, useRef, useState } from 'react';
import { useUnwrittenGuard } from '../../../lib/hooks';
import { reportBackgroundError } from '../../../lib/local';
import { NOTES_MAX, NOTES_SAVE_DELAY_MS } from './inspector-model';
import { useNodeValue } from './useNodeValue';

export interface SceneNotesProps {
  structure: ProjectStructure;
  nodeId: string;
  readOnly?: boolean;
}

export function SceneNotes(props: SceneNotesProps) {
  // A new node is a new draft; the previous one is saved as the field goes.
  return <NotesField key={props.nodeId} {...props} />;
}

function NotesField({ structure, nodeId, readOnly = false }: SceneNotesProps) {
  const t = useT();
  const stored = useNodeValue(structure, nodeId, (node) => node?.notes ?? '');
  const [draft, setDraft] = useState(stored);
  const [failed, setFailed] = useState(false);
  const pending = useRef<string | null>(null);
  const saved = useRef(stored);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const alive = useRef(true);
  const target = useRef({ structure, nodeId });
  target.current = { structure, nodeId };

  // Declared before the guard, so its clean-up runs first: a draft written as
  // the field goes reports its failure in the background.
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);
  const setWaiting = useUnwrittenGuard(() => flush.current());
  const flush = useRef(() => {
    clearTimeout(timer.current);
    timer.current = undefined;
    const value = pending.current;
    if (value === null) return;
    try {
      target.current.structure.updateNode(target.current.nodeId, { notes: value });
    } catch (error) {
      // Kept pending: the next keystroke or blur tries again.
      if (alive.current) setFailed(true);
      else reportBackgroundError(error);
      return;
    }
    saved.current = value;
    if (pending.current === value) {
      pending.current = null;
      setWaiting(false);
    }
    if (alive.current) setFailed(false);
  });

  // A value from elsewhere (or our own save read back).
  useEffect(() => {
    const local = pending.current;
    if (local !== null && local !== saved.current) return;
    clearTimeout(timer.current);
    timer.current = undefined;
    pending.current = null;
    setWaiting(false);
    saved.current = stored;
    setDraft(stored);
  }, [stored, setWaiting]);

  return (
    <div className="om-inspector-body">
      <Textarea
        label={t('plan.notes.label')}
        hint={t('plan.notes.hint')}
        error={failed ? t('plan.notes.failed') : undefined}
        rows={10}
        serif
        max={NOTES_MAX}
        value={draft}
        readOnly={readOnly}
        onChange={(event) => {
          if (readOnly) return;
          const value = event.target.value.slice(0, NOTES_MAX);
          setDraft(value);
          pending.current = value;
          setWaiting(true);
          clearTimeout(timer.current);
          timer.current = setTimeout(flush.current, NOTES_SAVE_DELAY_MS);
        }}
        onBlur={flush.current}
      />
    </div>
  );
}
