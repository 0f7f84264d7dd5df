// A sheet's long text in the scene editor. Loaded on demand: the sheet shows
// before the editor's code has arrived.
import '@ombrail/editor/editor.css';
import { SceneEditor, type SceneEntities } from '@ombrail/editor';
import { useT } from '@ombrail/i18n/react';
import { usePreferences, useText } from '../../lib/hooks';
import { TextLoading } from './TextLoading';

export interface EntityTextProps {
  projectId: string;
  docId: string;
  language: string;
  readOnly: boolean;
  entities: SceneEntities;
  /** Told of each holding of the document, settled once it is released. */
  onHold?: (released: Promise<void>) => void;
}

export function EntityText({ projectId, docId, language, readOnly, entities, onHold }: EntityTextProps) {
  const t = useT();
  const doc = useText(projectId, docId, onHold);
  const [prefs] = usePreferences();
  if (!doc) return <TextLoading label={t('world.sheet.textLoading')} />;
  return (
    <SceneEditor
      doc={doc}
      language={language}
      label={t('world.sheet.text')}
      size="sm"
      fontFamily={prefs.fontFamily}
      typography={prefs.typography}
      spellcheck={prefs.spellcheck}
      readOnly={readOnly}
      entities={entities}
    />
  );
}
