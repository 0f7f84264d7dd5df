// What the binder can do to a project's structure: add, rename, move, trash
// and restore items, and open them. Every structure call is caught: a refused
// change is said in words and leaves the document as it was. A member whose
// role does not edit the structure is offered none of it: such a change
// would stay on the device, refused by the server.
import type { NodePosition, ProjectStructure } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import type { IconName, MenuEntry } from '@ombrail/ui';
import { useRouter } from '@tanstack/react-router';
import { useCallback, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { useOptionalWorkspace } from '../../lib/workspace';
import { addableAt, canMoveTo, canRestore, inTrash, insertionPoint, type AddableType } from '../frame/model';
import { useStructureValue } from '../frame/structure-hooks';

/**
 * The longest an opening waits for its text before the page moves. Read
 * first, the text is there when the screen is drawn: the screen is drawn once,
 * with it, rather than first without it and again once it is read.
 */
export const OPEN_WAIT_MS = 60;

/** What the binder shows of the actions' course. */
export interface BinderFeedback {
  /** Last message for screen readers; '' after a successful rename or move. */
  announcement: string;
  renaming: string | null;
}

export interface BinderActions {
  projectId: string;
  /** Whether the role changes the structure; without it every change below is refused and no menu offers one. */
  editable: boolean;
  /** Followed by the binder alone (useBinderFeedback): a message or a rename leaves the actions and the screen holding them as they are. */
  feedback: { read: () => BinderFeedback; subscribe: (changed: () => void) => () => void };
  setRenaming: (id: string | null) => void;
  addItems: MenuEntry[];
  nodeItems: MenuEntry[];
  /** Adds an item and opens it with the caret in its text; answers its id, or null when refused. */
  create: (type: AddableType, position?: NodePosition) => string | null;
  trash: (id: string) => void;
  restore: (id: string) => void;
  rename: (id: string, title: string) => void;
  move: (id: string, to: NodePosition) => void;
  moveMany: (ids: string[], to: NodePosition) => void;
  open: (nodeId: string, focusEditor?: boolean) => void;
  canMove: (id: string, to: NodePosition) => boolean;
  canRename: (id: string) => boolean;
}

export const ADD_ICONS: Readonly<Record<AddableType, IconName>> = {
  scene: 'file-text',
  chapter: 'folder',
  part: 'book',
  folder: 'folder-plus',
  note: 'sticky-note',
};

function createFeedback() {
  let value: BinderFeedback = { announcement: '', renaming: null };
  const listeners = new Set<() => void>();
  return {
    read: () => value,
    subscribe: (changed: () => void) => {
      listeners.add(changed);
      return () => void listeners.delete(changed);
    },
    set: (patch: Partial<BinderFeedback>) => {
      const next = { ...value, ...patch };
      if (next.announcement === value.announcement && next.renaming === value.renaming) return;
      value = next;
      for (const changed of [...listeners]) changed();
    },
  };
}

/** The actions' last message and the item being renamed, redrawing the caller when they change. */
export function useBinderFeedback(actions: BinderActions): BinderFeedback {
  return useSyncExternalStore(actions.feedback.subscribe, actions.feedback.read);
}

/** What the menus offer for `currentId`: the types addable at its insertion point and what may be done to it. */
function menuState(structure: ProjectStructure, currentId: string, editable: boolean): string {
  if (!editable) return '';
  const current = currentId ? structure.node(currentId) : undefined;
  const state = !current || current.parentId === null ? 'none' : canRestore(structure, current.id) ? 'restore' : inTrash(structure, current.id) ? 'trashed' : 'live';
  return `${addableAt(structure, insertionPoint(structure, currentId)).join(',')} ${state}`;
}

/**
 * The binder's actions for `currentId` ('' for none). The object changes with
 * what the menus offer, the announcement and the item being renamed, never
 * on a keystroke in a text nor on a change elsewhere in the tree, so a
 * memoised binder or screen stays still meanwhile. `editable` is the role's
 * right to change the structure (useCanEditStructure).
 */
export function useBinderActions(projectId: string, structure: ProjectStructure, currentId: string, editable: boolean): BinderActions {
  const t = useT();
  const router = useRouter();
  const [feedback] = useState(createFeedback);
  const setAnnouncement = useCallback((announcement: string) => feedback.set({ announcement }), [feedback]);
  const setRenaming = useCallback((renaming: string | null) => feedback.set({ renaming }), [feedback]);
  const menus = useStructureValue(structure, (read) => menuState(read, currentId, editable));

  const workspace = useOptionalWorkspace();
  const opening = useRef(0);
  const open = useCallback(
    (nodeId: string, focusEditor = false) => {
      const turn = (opening.current += 1);
      let moved = false;
      const go = () => {
        // Once per opening, and only for the last one asked: a later click has the page.
        if (moved || opening.current !== turn) return;
        moved = true;
        void router.navigate({ to: '/p/$projectId/n/$nodeId', params: { projectId, nodeId }, state: { focusEditor } });
      };
      const docId = structure.node(nodeId)?.docId;
      if (!workspace || !docId) {
        go();
        return;
      }
      // Released at once: the pool keeps it a moment for the screen, which
      // reports a failure to open it itself.
      workspace
        .openText(projectId, docId)
        .then((text) => text.release())
        .catch(() => undefined)
        .finally(go);
      setTimeout(go, OPEN_WAIT_MS);
    },
    [router, projectId, structure, workspace],
  );

  return useMemo(() => {
    const titleOf = (id: string) => structure.node(id)?.title.trim() || t('project.untitled.scene');
    /** Runs one structure change; its refusal, whatever the code, becomes the failure message. */
    const attempt = <T>(change: () => T, said: () => string): T | null => {
      if (!editable) {
        setAnnouncement(t('project.binder.failed'));
        return null;
      }
      try {
        const result = change();
        setAnnouncement(said());
        return result;
      } catch {
        setAnnouncement(t('project.binder.failed'));
        return null;
      }
    };
    const isRoot = (id: string) => structure.node(id)?.parentId === null;
    const canRename = (id: string) => editable && structure.node(id) !== undefined && !isRoot(id) && !inTrash(structure, id);

    const create = (type: AddableType, position: NodePosition = insertionPoint(structure, currentId)) => {
      const id = attempt(
        () => structure.addNode({ type, title: t(`project.untitled.${type}`), position }),
        () => t('project.binder.created', { type: t(`project.types.${type}`) }),
      );
      if (id !== null) open(id, true);
      return id;
    };
    const trash = (id: string) => {
      const title = titleOf(id);
      attempt(() => structure.trashNode(id), () => t('project.binder.trashed', { title }));
    };
    const restore = (id: string) => {
      const title = titleOf(id);
      attempt(() => structure.restoreNode(id), () => t('project.binder.restored', { title }));
    };

    const addItems: MenuEntry[] = !editable ? [] : addableAt(structure, insertionPoint(structure, currentId)).map((type) => ({
      icon: ADD_ICONS[type],
      label: t(`project.add.${type}`),
      onSelect: () => create(type),
    }));

    const current = currentId ? structure.node(currentId) : undefined;
    let nodeItems: MenuEntry[] = [];
    if (editable && current && current.parentId !== null) {
      if (canRestore(structure, current.id)) {
        nodeItems = [{ icon: 'undo-2', label: t('project.binder.restore'), onSelect: () => restore(current.id) }];
      } else if (!inTrash(structure, current.id)) {
        nodeItems = [
          { icon: 'pencil', label: t('project.binder.rename'), kbd: 'F2', onSelect: () => setRenaming(current.id) },
          { icon: 'trash-2', label: t('project.binder.trash'), kbd: t('project.binder.deleteKey'), danger: true, onSelect: () => trash(current.id) },
        ];
      }
    }

    return {
      projectId,
      editable,
      feedback: { read: feedback.read, subscribe: feedback.subscribe },
      setRenaming,
      addItems,
      nodeItems,
      create,
      trash,
      restore,
      rename: (id, title) => attempt(() => structure.updateNode(id, { title }), () => ''),
      move: (id, to) => attempt(() => structure.moveNode(id, to), () => ''),
      moveMany: (ids, to) => attempt(() => structure.moveNodes(ids, to), () => ''),
      open,
      canMove: (id, to) => editable && canMoveTo(structure, id, to),
      canRename,
    };
    // The menus are read from the structure at each change of what they offer.
  }, [t, open, projectId, editable, structure, currentId, menus, feedback, setAnnouncement, setRenaming]);
}
