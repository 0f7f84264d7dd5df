import { Extension, type Editor } from '@tiptap/core';
import type { Plugin } from '@tiptap/pm/state';
import { useFormat, useLocale, useT } from '@ombrail/i18n/react';
import { useEffect, useRef, useState } from 'react';
import type { Awareness } from 'y-protocols/awareness';
import { COLLAB_CARET_KEYS, collabCaretPlugins, remoteUser, touchesOthers } from '../extensions/collab-caret';

/** The awareness each editor was built with carets for (see `caretsAtBuild`). */
const builtWith = new WeakMap<Editor, Awareness>();

const isCaretPlugin = (plugin: Plugin) => COLLAB_CARET_KEYS.some((key) => (plugin as unknown as { key: string }).key === (key as unknown as { key: string }).key);

/**
 * The carets of the awareness known when an editor is built, as one of its
 * extensions: installed later, they would change the open editor's plug-ins,
 * which recreates every plug-in's view, and the text's binding would then
 * read the whole text again before the first frame. `builtOn` tells
 * `useCollabCarets` which awareness the new editor already shows.
 */
export function caretsAtBuild(awareness: Awareness, label: (name: string) => string) {
  const plugins = collabCaretPlugins({ awareness, label });
  return {
    extension: Extension.create({ name: 'collabCaretsAtBuild', addProseMirrorPlugins: () => plugins }),
    builtOn: (editor: Editor) => void builtWith.set(editor, awareness),
  };
}

/**
 * Installs the carets on the open editor: a scene's awareness usually comes
 * after the editor opened, and rebuilding the editor would lose the caret,
 * the selection and a composition under way. Carets the editor was built
 * with for this awareness stay as they are.
 */
export function useCollabCarets(
  editor: Editor | null | undefined,
  awareness: Awareness | null | undefined,
  label: (name: string) => string,
): void {
  const labelRef = useRef(label);
  labelRef.current = label;
  useEffect(() => {
    if (!editor || editor.isDestroyed || !awareness) return;
    if (builtWith.get(editor) !== awareness) {
      const plugins = collabCaretPlugins({ awareness, label: (name) => labelRef.current(name) });
      // All in one change of the editor's plug-ins, in place of any carets
      // it was built with: each change recreates every plug-in's view, and
      // the text's binding then reads the whole text again.
      if (plugins.length > 0) editor.registerPlugin(plugins[0]!, (_first, current) => [...current.filter((plugin) => !isCaretPlugin(plugin)), ...plugins]);
    }
    return () => {
      builtWith.delete(editor);
      if (!editor.isDestroyed) editor.unregisterPlugin([...COLLAB_CARET_KEYS]);
    };
  }, [editor, awareness]);
}

/** The other members present, one per account: id to name (the first state met gives it). */
function peersOf(awareness: Awareness, ownId: string): Map<string, string> {
  const peers = new Map<string, string>();
  awareness.getStates().forEach((state, clientId) => {
    if (clientId === awareness.clientID) return;
    const user = remoteUser(state);
    if (user && user.id !== ownId && !peers.has(user.id)) peers.set(user.id, user.name);
  });
  return peers;
}

/**
 * The announcement of arrivals and departures for the editor's polite live
 * region. Moves and typing are never announced, and an empty text never
 * replaces the last announcement.
 */
export function useScenePeers(awareness: Awareness | null | undefined, ownId: string): string {
  const t = useT();
  const format = useFormat();
  const locale = useLocale();
  const [said, setSaid] = useState<{ awareness: Awareness | null; text: string }>({ awareness: null, text: '' });

  useEffect(() => {
    if (!awareness) return;
    const sentence = (key: string, names: string[]) => {
      if (names.length === 0) return '';
      const sorted = [...names].sort((a, b) => a.localeCompare(b, locale));
      return t(key, { names: format.list(sorted), count: sorted.length });
    };
    const say = (text: string) => {
      if (text !== '') setSaid({ awareness, text });
    };
    let before = peersOf(awareness, ownId);
    say(sentence('editor.presence.here', [...before.values()]));
    const onChange = (changes: { added: number[]; updated: number[]; removed: number[] }) => {
      // The writer's own caret moving changes no one's presence.
      if (!touchesOthers(awareness, changes)) return;
      const now = peersOf(awareness, ownId);
      const joined = [...now].filter(([id]) => !before.has(id)).map(([, name]) => name);
      const left = [...before].filter(([id]) => !now.has(id)).map(([, name]) => name);
      before = now;
      say([sentence('editor.presence.joined', joined), sentence('editor.presence.left', left)].filter(Boolean).join(' '));
    };
    awareness.on('change', onChange);
    return () => awareness.off('change', onChange);
  }, [awareness, ownId, t, format, locale]);

  return said.awareness === awareness ? said.text : '';
}
