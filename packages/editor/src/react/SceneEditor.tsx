import type { TextMode } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Alert, FloatingLayer, FootnoteDialog, ParagraphStyleMenu, cx } from '@ombrail/ui';
import { useLayoutEffect, useRef, useState } from 'react';
import type { RevisionAuthor } from '../extensions/options';
import type { ParagraphStyle } from '../extensions/paragraph-style';
import { useCommentHighlights } from './annotations';
import { CaretPop } from './CaretPop';
import { useCollabCarets, useScenePeers } from './collab';
import { useLocalEdits, useMentionsEmitter, useSceneCounts, useToolbarState } from './hooks';
import { createMentionController, createSlashController, type Rect } from './menus';
import { preferenceStyle } from './preferences';
import { RIGHTS } from './rights';
import { sceneHandle, useStableHandle } from './scene-handle';
import { ScenePopovers } from './ScenePopovers';
import type { SceneEditorProps } from './scene-types';
import { createModeFlag } from './timing';
import { useSceneInstance, useSceneOptions, type Live } from './use-scene-instance';

export { MENU_GAP } from './CaretPop';
export { FONT_SIZE_MAX, FONT_SIZE_MIN, PAGE_WIDTH_MAX, PAGE_WIDTH_MIN, preferenceStyle } from './preferences';
export type { EntitySuggestion, SceneEditorHandle, SceneEditorProps, SceneEntities } from './scene-types';

const ANONYMOUS: RevisionAuthor = { id: '', name: '' };

/**
 * The text of one scene, note or entity, laid out as a manuscript page. The
 * editor is built once per document, language, typography setting and
 * placeholder; every other prop reaches the open editor, and nothing here
 * renders again on a keystroke.
 */
export function SceneEditor(props: SceneEditorProps) {
  const {
    doc,
    language,
    chapter,
    scene,
    label,
    size = 'md',
    fontFamily,
    fontSize,
    pageWidth,
    typography = true,
    spellcheck = true,
    typewriter = false,
    dimNeighbours = false,
    readOnly = false,
    autoFocus = false,
    entities,
    comments,
    activeThreadId,
    onThreadSelect,
    trackChanges = false,
    author,
    awareness = null,
    user,
    textMode = 'direct',
    ref,
  } = props;
  const t = useT();
  const mode: TextMode = readOnly ? 'read' : textMode;
  const rights = RIGHTS[mode];
  const tracking = mode === 'tracked' || trackChanges;
  const placeholder = t('editor.sceneEditor.placeholder');
  const hasScene = scene !== undefined && scene !== '';
  const attributes: Record<string, string> = {
    role: 'textbox',
    'aria-multiline': 'true',
    'aria-label': label ?? (hasScene ? t('editor.sceneEditor.label', { scene }) : t('editor.sceneEditor.labelUntitled')),
    'aria-readonly': String(!rights.edit),
    spellcheck: String(spellcheck && rights.edit),
    lang: language,
  };

  const liveValues: Live = {
    mode,
    entities,
    comments,
    activeThreadId,
    onThreadSelect,
    tracking,
    author: author ?? ANONYMOUS,
    attributes,
    awareness,
    caretLabel: (name) => t('ui.presenceCursor.label', { name }),
  };
  const live = useRef(liveValues);
  const autoFocusRef = useRef(autoFocus);
  // Created once; the prop reaches it after each render.
  const [typewriterFlag] = useState(() => createModeFlag(typewriter));
  useLayoutEffect(() => {
    live.current = liveValues;
    autoFocusRef.current = autoFocus;
    typewriterFlag.set(typewriter);
  });

  const [footnote, setFootnote] = useState(false);
  const footnoteFromSlash = useRef(false);
  const [styleMenu, setStyleMenu] = useState<{ rect: Rect | null; value: ParagraphStyle } | null>(null);
  // The menus' stores live as long as the component.
  const [slash] = useState(() =>
    createSlashController(() => {
      footnoteFromSlash.current = true;
      setFootnote(true);
    }),
  );
  const [mention] = useState(createMentionController);

  const { host, editor, editorRef, trouble } = useSceneInstance({ doc, language, typography, placeholder, live, autoFocus: autoFocusRef, slash, mention, typewriterFlag });
  // A text holding content this schema cannot show stays read-only.
  const editable = rights.editable && trouble?.doc !== doc;
  useSceneOptions(editor, live, { attributeKey: JSON.stringify(attributes), editable, tracking, typewriter });

  useSceneCounts(editor, props.onCounts);
  useToolbarState(editor, props.onActiveChange, props.onParagraphStyleChange);
  useMentionsEmitter(editor, props.onMentions);
  useLocalEdits(editor, props.onLocalEdit);
  useCommentHighlights(editor, comments, activeThreadId);
  useCollabCarets(editor, awareness, liveValues.caretLabel);
  const announcement = useScenePeers(awareness, user?.id ?? '');

  const current = () => {
    const instance = editorRef.current;
    return instance && !instance.isDestroyed ? instance : null;
  };
  const handle = sceneHandle({
    current,
    live,
    openStyleMenu: setStyleMenu,
    openFootnote: () => {
      footnoteFromSlash.current = false;
      setFootnote(true);
    },
  });
  useStableHandle(ref, handle);

  const endFootnote = (text: string | null) => {
    setFootnote(false);
    const fromSlash = footnoteFromSlash.current;
    footnoteFromSlash.current = false;
    const instance = current();
    if (!instance) return;
    instance.commands.focus();
    if (fromSlash && slash.isOpen()) {
      slash.completeFootnote(text);
      return;
    }
    if (text !== null && text !== '' && RIGHTS[live.current.mode].edit) instance.commands.insertFootnote(text);
  };

  const closeStyleMenu = (style: ParagraphStyle | null) => {
    setStyleMenu(null);
    if (style !== null) handle.setParagraphStyle(style);
    else current()?.commands.focus();
  };

  return (
    <article
      className={cx(
        'om-ms',
        `om-ms--${size}`,
        'om-se',
        typewriter && 'om-ms--typewriter',
        typewriter && !dimNeighbours && 'om-se--nodim',
        fontFamily && 'om-se--font',
        fontSize && 'om-se--size',
        pageWidth && 'om-se--width',
      )}
      style={preferenceStyle(fontFamily, fontSize, pageWidth)}
      aria-label={hasScene ? t('ui.manuscript.labelScene', { scene }) : t('ui.manuscript.label')}
    >
      {chapter !== undefined && chapter !== '' && <p className="om-ms-over">{chapter}</p>}
      {hasScene && <h1 className="om-ms-scene">{scene}</h1>}
      {trouble?.doc === doc && (
        <Alert tone={trouble.kind === 'failed' ? 'danger' : 'warning'}>{t(`editor.sceneEditor.${trouble.kind}`)}</Alert>
      )}
      <div ref={host} hidden={trouble?.doc === doc && trouble.kind === 'failed'} />
      {awareness && (
        <div className="om-sr" role="status" aria-live="polite">
          {announcement}
        </div>
      )}
      {/* Out of the text's scroller, which contains its own layout so that a key lays out the text alone. */}
      <FloatingLayer anchor={host}>
        <ScenePopovers editor={editor} slash={slash} mention={mention} />
        {styleMenu && (
          <CaretPop editor={editor} rect={styleMenu.rect}>
            <ParagraphStyleMenu value={styleMenu.value} autoFocus onSelect={closeStyleMenu} onClose={() => closeStyleMenu(null)} />
          </CaretPop>
        )}
        {footnote && <FootnoteDialog onSubmit={endFootnote} onClose={() => endFootnote(null)} />}
      </FloatingLayer>
    </article>
  );
}
