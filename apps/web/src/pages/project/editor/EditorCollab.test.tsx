import type { TextMode } from '@ombrail/core';
import { I18nProvider } from '@ombrail/i18n/react';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { UnsentChanges } from '../../../lib/collab/contract';
import { ModeNotice, TypingNote, UnsentNotice } from './EditorCollab';

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const show = (element: ReactElement) => render(<I18nProvider locale="fr">{element}</I18nProvider>);

describe('ModeNotice', () => {
  it.each<[TextMode, string | null]>([
    ['direct', null],
    ['tracked', 'Suivi des modifications imposé'],
    ['comment', 'Vous commentez'],
    ['read', 'Lecture seule'],
  ])('%s', (mode, text) => {
    const { container } = show(<ModeNotice mode={mode} />);
    if (text === null) expect(container.textContent).toBe('');
    else expect(screen.getByRole('status').textContent).toContain(text);
  });
});

describe('TypingNote', () => {
  it.each([
    [[], ''],
    [['Léa'], 'Léa écrit…'],
    [['Léa', 'Noé'], 'Léa, Noé écrit…'],
    [['Léa', 'Noé', 'Ada'], '3 personnes écrivent…'],
  ])('%j', (names, text) => {
    const { container } = show(<TypingNote names={names} />);
    expect(container.textContent).toBe(text);
    expect(container.querySelector('[aria-live], [role="status"]')).toBeNull();
  });
});

describe('UnsentNotice', () => {
  const discardButton = () => screen.getByRole('button', { name: 'Abandonner ces modifications' });

  it('shows nothing for a text whose changes leave', () => {
    const { container } = show(<UnsentNotice unsent={{ docNames: ['doc:b'], discard: vi.fn() }} docName="doc:a" />);
    expect(container.textContent).toBe('');
  });

  it('is busy while the discard runs, then says a failure and lets the writer try again', async () => {
    const reported = vi.fn();
    vi.stubGlobal('reportError', reported);
    let settle!: (ok: boolean) => void;
    const discard = vi.fn(
      () => new Promise<void>((resolve, reject) => (settle = (ok) => (ok ? resolve() : reject(new Error('offline'))))),
    );
    const unsent: UnsentChanges = { docNames: ['doc:a'], discard };
    show(<UnsentNotice unsent={unsent} docName="doc:a" />);
    expect(screen.getByText(/n’ont pas pu être envoyées/)).toBeTruthy();
    fireEvent.click(discardButton());
    expect(discard).toHaveBeenCalledWith('doc:a');
    expect(discardButton().getAttribute('aria-busy')).toBe('true');
    await act(async () => settle(false));
    expect(screen.getByRole('alert').textContent).toBe('Impossible d’abandonner ces modifications pour l’instant. Réessayez.');
    expect(reported).toHaveBeenCalledWith(expect.objectContaining({ message: 'offline' }));
    expect(discardButton().getAttribute('aria-busy')).toBeNull();
    fireEvent.click(discardButton());
    expect(screen.queryByRole('alert')).toBeNull();
    await act(async () => settle(true));
    expect(discardButton().getAttribute('aria-busy')).toBeNull();
    expect(discard).toHaveBeenCalledTimes(2);
  });
});
