// What the page tests look at in what they render: how often a component is
// drawn, the scene editor once mounted, and the day's words recorded.
import type { Editor } from '@tiptap/core';
import { createElement, type ComponentType } from 'react';
import { vi } from 'vitest';
import type { Workspace } from '../../lib/workspace/workspace';

/**
 * The module with its component `name` wrapped to count each render in
 * `renders`; for a vi.mock factory, which imports this file itself.
 */
export function countingRenders<M extends object>(real: M, name: keyof M & string, renders: { count: number }): M {
  const Component = real[name] as ComponentType<object>;
  const Counted = (props: object) => {
    renders.count += 1;
    return createElement(Component, props);
  };
  return { ...real, [name]: Counted };
}

/** The scene editor the page mounted. */
export function mountedEditor(): Editor {
  const dom = document.querySelector('.ProseMirror') as (HTMLElement & { editor?: Editor }) | null;
  if (!dom?.editor) throw new Error('no editor mounted');
  return dom.editor;
}

/** The recordings of the day's words the page issues, each settled once stored. */
export function recordingsOf(workspace: Workspace): Array<Promise<void>> {
  const recordings: Array<Promise<void>> = [];
  const recordWriting = workspace.recordWriting.bind(workspace);
  vi.spyOn(workspace, 'recordWriting').mockImplementation((...args) => {
    const recording = recordWriting(...args);
    recordings.push(recording);
    return recording;
  });
  return recordings;
}
