import { createPresenceSession, textDocName, type TextMode } from '@ombrail/core';
import type { SceneCounts } from '@ombrail/editor';
import { I18nProvider } from '@ombrail/i18n/react';
import { MemoryStorage } from '@ombrail/storage';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useCallback, useState, type ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { WorkspaceProvider } from '../../../lib/workspace';
import { DEFAULT_WRITING_PREFERENCES } from '../../../lib/local/writing';
import { createWorkspace, type Workspace } from '../../../lib/workspace/workspace';
import { mountedEditor as mounted } from '../render.fixture';
import { SceneWriter, type SceneWriterProps } from './SceneWriter';

// Each call of the scene editor's render: the writer redrawn redraws it.
const editorRenders = vi.hoisted(() => ({ count: 0 }));
vi.mock('@ombrail/editor', async (actual) => {
  const { countingRenders } = await import('../render.fixture');
  return countingRenders(await actual<typeof import('@ombrail/editor')>(), 'SceneEditor', editorRenders);
});

const made: Workspace[] = [];
afterEach(async () => {
  cleanup();
  for (const workspace of made.splice(0)) await workspace.close().catch(() => undefined);
});

async function scene() {
  const workspace = createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 0, onError: () => undefined });
  made.push(workspace);
  const projectId = await workspace.createProject({ title: 'Nuit', type: 'novel', language: 'fr' });
  const open = await workspace.openProject(projectId);
  const docId = open.structure.scenesInOrder()[0]!.docId!;
  await open.release();
  const wrap = (children: ReactNode) => (
    <I18nProvider locale="fr">
      <QueryClientProvider client={new QueryClient()}>
        <WorkspaceProvider userId="u1" workspace={workspace}>
          {children}
        </WorkspaceProvider>
      </QueryClientProvider>
    </I18nProvider>
  );
  return { workspace, projectId, docId, wrap };
}

const NO_COUNTS = (_: SceneCounts) => undefined;

async function writer(props: Partial<SceneWriterProps> = {}) {
  const { projectId, docId, wrap } = await scene();
  const all: SceneWriterProps = { projectId, docId, language: 'fr', title: 'Ouverture', prefs: DEFAULT_WRITING_PREFERENCES, onCounts: NO_COUNTS, ...props };
  render(wrap(<SceneWriter {...all} />));
  await screen.findByRole('textbox');
  return { projectId, docId };
}

describe('SceneWriter', () => {
  it('shows a busy skeleton until the text is open, then the editor with its titles', async () => {
    const { projectId, docId, wrap } = await scene();
    render(wrap(<SceneWriter projectId={projectId} docId={docId} language="fr" chapter="Un" title="Ouverture" prefs={DEFAULT_WRITING_PREFERENCES} onCounts={NO_COUNTS} />));
    expect(screen.getByRole('status').textContent).toBe('Ouverture du texte…');
    expect(document.querySelector('[aria-busy="true"]')).not.toBeNull();
    await screen.findByRole('textbox');
    expect(document.querySelector('.om-ms-over')?.textContent).toBe('Un');
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Ouverture');
    expect(document.querySelector('[aria-busy="true"]')).toBeNull();
  });

  const revisionsToggle = () => screen.queryByRole('button', { name: 'Révisions marquées' });
  it.each<{ mode: TextMode; readOnly?: boolean; toolbars: number; revisions: boolean; commentOnly: boolean }>([
    { mode: 'direct', toolbars: 2, revisions: true, commentOnly: false },
    { mode: 'tracked', toolbars: 2, revisions: false, commentOnly: false },
    { mode: 'comment', toolbars: 0, revisions: false, commentOnly: true },
    { mode: 'read', toolbars: 0, revisions: false, commentOnly: false },
    { mode: 'direct', readOnly: true, toolbars: 0, revisions: false, commentOnly: false },
  ])('mode $mode (read only: $readOnly): $toolbars toolbars', async ({ mode, readOnly, toolbars, revisions, commentOnly }) => {
    const onComment = vi.fn();
    await writer({ textMode: mode, readOnly, onComment, onTrackChangesChange: () => undefined });
    expect(screen.queryAllByRole('toolbar')).toHaveLength(toolbars);
    expect(revisionsToggle() !== null).toBe(revisions);
    const commentButton = screen.queryByRole('button', { name: 'Commenter la sélection' });
    expect(commentButton !== null).toBe(commentOnly);
    if (commentButton) {
      fireEvent.click(commentButton);
      expect(onComment).toHaveBeenCalledOnce();
    }
    expect(screen.getByRole('textbox').getAttribute('aria-readonly')).toBe(String(mode !== 'direct' && mode !== 'tracked' || !!readOnly));
  });

  it('announces comment and link as unavailable without their callbacks, and runs them with', async () => {
    await writer();
    const top = screen.getAllByRole('toolbar')[0]!;
    expect(within(top).getByRole('button', { name: 'Commenter' }).getAttribute('aria-disabled')).toBe('true');
    expect(within(top).getByRole('button', { name: 'Lier une fiche' }).getAttribute('aria-disabled')).toBe('true');
    expect(revisionsToggle()).toBeNull();
    cleanup();

    const onComment = vi.fn();
    const search = vi.fn(() => [{ id: 'e1', name: 'Marthe', icon: 'user-round', templateName: 'Personnage' }]);
    await writer({ onComment, entities: { search } });
    const full = screen.getAllByRole('toolbar')[0]!;
    fireEvent.click(within(full).getByRole('button', { name: 'Commenter' }));
    expect(onComment).toHaveBeenCalledOnce();
    fireEvent.click(within(full).getByRole('button', { name: 'Lier une fiche' }));
    await waitFor(() => expect(search).toHaveBeenCalled());
    fireEvent.click(within(full).getByRole('button', { name: 'Gras' }));
    await waitFor(() => expect(within(full).getByRole('button', { name: 'Gras' }).getAttribute('aria-pressed')).toBe('true'));
  });

  it('types tracked changes when the revisions toggle is on, and reports the toggle', async () => {
    const onTrackChangesChange = vi.fn();
    await writer({ trackChanges: true, onTrackChangesChange, author: { id: 'u1', name: 'Ada' } });
    const editor = mounted();
    act(() => {
      editor.commands.focus('end');
      editor.commands.insertContent('Bonjour');
    });
    expect(editor.getHTML()).toContain('Bonjour');
    expect(editor.getJSON().content?.[0]?.content?.[0]?.marks?.[0]?.type).toBe('insertion');
    fireEvent.click(revisionsToggle()!);
    expect(onTrackChangesChange).toHaveBeenCalledWith(false);
  });

  it('never redraws on the counts it reports to a screen that shows them', async () => {
    const { projectId, docId, wrap } = await scene();
    function Screen() {
      const [counts, setCounts] = useState<SceneCounts>({ scene: 0, selection: 0 });
      const onCounts = useCallback((next: SceneCounts) => setCounts(next), []);
      return (
        <>
          <output>{counts.scene}</output>
          <SceneWriter projectId={projectId} docId={docId} language="fr" title="Ouverture" prefs={DEFAULT_WRITING_PREFERENCES} onCounts={onCounts} />
        </>
      );
    }
    render(wrap(<Screen />));
    await screen.findByRole('textbox');
    const before = editorRenders.count;
    expect(before).toBeGreaterThan(0);
    const editor = mounted();
    for (const word of ['Il ', 'pleuvait ', 'sur ', 'Nantes.']) {
      act(() => void editor.commands.insertContent(word));
    }
    await waitFor(() => expect(document.querySelector('output')!.textContent).toBe('4'));
    expect(editorRenders.count).toBe(before);
  });

  it("draws the writer's caret under their own identity, kept when the text becomes the active one again", async () => {
    const { workspace, projectId, docId, wrap } = await scene();
    const presence = createPresenceSession({ projectId, self: { id: 'u1', name: '', color: 'presence-1' } });
    const caretUser = { id: 'u1', name: 'Ada', color: 'presence-2' as const };
    const text = await workspace.openText(projectId, docId);
    render(
      wrap(
        <SceneWriter projectId={projectId} docId={docId} language="fr" title="Ouverture" prefs={DEFAULT_WRITING_PREFERENCES} onCounts={NO_COUNTS} presence={presence} caretUser={caretUser} />,
      ),
    );
    await screen.findByRole('textbox');
    const awareness = presence.awarenessFor(textDocName(docId), text.doc);
    const user = () => (awareness.getLocalState() as { user?: unknown } | null)?.user;
    expect(user()).toEqual(caretUser);
    act(() => presence.setActiveDoc('doc:other'));
    expect(awareness.getLocalState()).toBeNull();
    act(() => presence.setActiveDoc(textDocName(docId)));
    expect(user()).toEqual(caretUser);
    await text.release();
  });
});
