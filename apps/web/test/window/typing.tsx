// Typing in the real window through the workspace provider: real keys go
// into a text of the account's workspace; the runner closes the window at
// once, and the program's next start reads the text back.
import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import type { Platform } from '../../src/lib/platform';
import { PlatformProvider } from '../../src/lib/platform/context';
import { useText } from '../../src/lib/hooks';
import { StartProvider, createStartPlan } from '../../src/lib/start';
import { WorkspaceProvider, useWorkspace } from '../../src/lib/workspace';

const ACCOUNT = 'typing';
const report = (check: string, value: unknown) => console.log(`WINDOW ${check} ${JSON.stringify(value)}`);

/** The account's one project, made on the first start. */
function useProjectId(): string | null {
  const workspace = useWorkspace();
  const [id, setId] = useState<string | null>(null);
  useEffect(() => {
    void (async () => {
      const [card] = await workspace.listProjects();
      setId(card?.id ?? (await workspace.createProject({ title: 'Fenêtre', type: 'novel', language: 'fr' })));
    })();
  }, [workspace]);
  return id;
}

function Page({ mode, done }: { mode: 'type' | 'read'; done: () => void }) {
  const projectId = useProjectId();
  const doc = useText(projectId ?? '', projectId ? 'text-window' : '');
  useEffect(() => {
    if (!doc) return;
    if (mode === 'read') {
      report('text', doc.getText('t').toString());
      done();
    } else report('ready', true);
  }, [doc, mode, done]);
  if (!doc || mode === 'read') return null;
  return (
    <textarea
      autoFocus
      aria-label="texte"
      onInput={(event) => {
        const text = doc.getText('t');
        const value = event.currentTarget.value;
        doc.transact(() => {
          text.delete(0, text.length);
          text.insert(0, value);
        });
      }}
    />
  );
}

/** Settles once the text is read back; typing waits for the runner to close the window. */
export function runTyping(platform: Platform, queryClient: QueryClient, mode: 'type' | 'read'): Promise<void> {
  const host = document.createElement('div');
  document.body.replaceChildren(host);
  let done: () => void = () => undefined;
  const read = new Promise<void>((resolve) => (done = resolve));
  createRoot(host).render(
    <QueryClientProvider client={queryClient}>
      <PlatformProvider value={platform}>
        <StartProvider value={createStartPlan()}>
          <WorkspaceProvider userId={ACCOUNT}>
            <Page mode={mode} done={done} />
          </WorkspaceProvider>
        </StartProvider>
      </PlatformProvider>
    </QueryClientProvider>,
  );
  return read;
}
