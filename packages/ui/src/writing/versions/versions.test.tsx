import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ConflictCompare } from './ConflictCompare';
import { DiffView } from './DiffView';
import { RevisionList } from './RevisionList';
import type { DiffSegment } from './types';
import { VersionList } from './VersionList';

afterEach(cleanup);

const blocks: DiffSegment[][] = [[['La nuit '], ['tombait', 'del'], ['était tombée', 'add'], [' sur le port.']]];

describe('DiffView', () => {
  it('without totals shows none; inline marks both kinds of change', () => {
    const { container } = render(<DiffView blocks={blocks} />);
    expect(container.querySelector('.om-diff-legend')).toBeNull();
    expect(container.querySelector('ins.om-d-add')?.textContent).toBe('était tombée');
    expect(container.querySelector('del.om-d-del')?.textContent).toBe('tombait');
    expect(container.querySelector('.om-diff-head')?.textContent).toBe('Version actuelle');
    expect(container.querySelector('.om-diff-body')?.textContent).toBe('La nuit tombaitétait tombée sur le port.');
  });

  it('shows each total only when given', () => {
    const { container } = render(<DiffView blocks={blocks} added={1200} />);
    expect([...container.querySelectorAll('.om-diff-legend')].map((e) => e.className)).toEqual(['om-diff-legend om-diff-legend--add']);
  });

  it('a side diff without left names its left column “before”; each column leaves out one kind', () => {
    render(<DiffView blocks={blocks} mode="side" right="v3" />);
    const before = screen.getByRole('group', { name: 'Version précédente' });
    const after = screen.getByRole('group', { name: 'v3' });
    expect(before.textContent).toBe('La nuit tombait sur le port.');
    expect(after.textContent).toBe('La nuit était tombée sur le port.');
  });

  it('with no blocks says there is no difference', () => {
    render(<DiffView mode="side" left="v1" />);
    expect(screen.getByText('Aucune différence.')).toBeTruthy();
  });
});

describe('ConflictCompare', () => {
  const remote = { who: 'Lou', when: 'hier', content: 'Texte distant' };

  it('with only the remote version: one column and the merge button, all disabled while busy', () => {
    const { container, rerender } = render(<ConflictCompare remote={remote} onMerge={() => {}} onKeepRemote={() => {}} />);
    expect(container.querySelectorAll('.om-conflict-col')).toHaveLength(1);
    expect(container.querySelector('.om-conflict-col--mine')).toBeNull();
    expect(screen.getByText('Autre appareil')).toBeTruthy();
    expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual(['Garder celle-ci', 'Fusionner à la main']);
    rerender(<ConflictCompare remote={remote} onMerge={() => {}} busy />);
    expect(screen.getAllByRole('button').every((b) => (b as HTMLButtonElement).disabled)).toBe(true);
  });

  it('reports which side is kept; without versions it says there is nothing to resolve', () => {
    const onKeepLocal = vi.fn();
    const { rerender } = render(<ConflictCompare local={{ ...remote, label: 'Portable' }} remote={remote} onKeepLocal={onKeepLocal} />);
    fireEvent.click(screen.getByRole('button', { name: 'Garder cette version' }));
    expect(onKeepLocal).toHaveBeenCalledWith();
    expect(screen.getByText('Portable')).toBeTruthy();
    rerender(<ConflictCompare onMerge={() => {}} />);
    expect(screen.getByText('Aucun conflit à résoudre.')).toBeTruthy();
    expect(screen.queryByRole('button')).toBeNull();
  });
});

describe('RevisionList', () => {
  const changes = [
    { id: 'r1', kind: 'insertion' as const, text: 'doucement', who: 'Lou', when: 'hier' },
    { id: 'r2', kind: 'deletion' as const, text: 'soudain', who: 'Anne', when: 'lundi' },
  ];

  it('every decision has its own accessible name and reports its change', () => {
    const onReject = vi.fn();
    render(<RevisionList changes={changes} onReject={onReject} />);
    const names = screen.getAllByRole('button').map((b) => b.textContent);
    expect(names).toEqual(['Tout accepter', 'Tout refuser', 'Accepter doucement', 'Refuser doucement', 'Accepter soudain', 'Refuser soudain']);
    expect(screen.getByRole('article', { name: 'Suppression de Anne' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Refuser soudain' }));
    expect(onReject).toHaveBeenCalledWith('r2');
  });

  it('read-only hides every decision; empty says so', () => {
    const { rerender } = render(<RevisionList changes={changes} readOnly />);
    expect(screen.queryByRole('button')).toBeNull();
    expect(screen.getByRole('heading').textContent).toBe('Révisions · 2');
    rerender(<RevisionList />);
    expect(screen.getByText('Aucune révision à relire.')).toBeTruthy();
    expect(screen.queryByRole('button')).toBeNull();
  });
});

describe('VersionList', () => {
  it('selects on its own, reports the id and joins the non-empty captions', () => {
    const onSelect = vi.fn();
    render(
      <VersionList
        versions={[
          { id: 'v1', label: 'Premier jet', when: 'lundi', who: '', words: 1200, auto: true },
          { id: 'v2', label: 'Relue', when: 'hier', who: 'Anne', words: 1, current: true, pending: true },
        ]}
        defaultSelected="v2"
        onSelect={onSelect}
      />,
    );
    const [first, second] = within(screen.getByRole('group', { name: 'Versions' })).getAllByRole('button');
    expect(second!.getAttribute('aria-pressed')).toBe('true');
    expect(first!.textContent).toBe('Premier jetAutolundi · 1\u202f200 mots');
    expect(second!.textContent).toBe('RelueActuelleEn attente d’envoihier · Anne · 1 mot');
    fireEvent.click(first!);
    expect(onSelect).toHaveBeenCalledWith('v1');
    expect([first, second].map((b) => b!.getAttribute('aria-pressed'))).toEqual(['true', 'false']);
  });

  it('a given selection wins even without a change callback', () => {
    render(<VersionList versions={[{ id: 'v1', label: 'A', when: '', who: '', words: 0 }, { id: 'v2', label: 'B', when: '', who: '', words: 0 }]} selected="v1" />);
    fireEvent.click(screen.getByRole('button', { name: /^B/ }));
    expect(screen.getByRole('button', { name: /^A/ }).getAttribute('aria-pressed')).toBe('true');
  });

  it('empty says so', () => {
    render(<VersionList />);
    expect(screen.getByText('Aucune version enregistrée.')).toBeTruthy();
  });
});
