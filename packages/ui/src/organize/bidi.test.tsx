import { cleanup, render } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { Binder } from './binder/Binder';
import { IndexCard } from './IndexCard';
import { ProjectCard } from './items';

afterEach(cleanup);

// A right-to-left override that would make the title read as something else
// and carry on past its end.
const HOSTILE = 'Chapitre \u202Egnp.exe\u202C';

const VIEWS: [string, ReactElement][] = [
  ['binder row', <Binder tree={[{ id: 'M', title: 'Manuscrit', type: 'manuscript', open: true, children: [{ id: 'a', title: HOSTILE, type: 'scene' }] }]} />],
  ['project card', <ProjectCard p={{ id: 'p', title: HOSTILE, kind: 'Roman', words: 1, updated: 'hier', tone: 'blue', status: 'Brouillon', sync: 'synced', shared: 0 }} />],
  ['index card', <IndexCard s={{ id: 'a', title: HOSTILE, synopsis: '', status: 'draft', words: 0 }} />],
];

describe('titles written by people', () => {
  it.each(VIEWS)('%s: the title stands isolated from the text around it', (_, view) => {
    const { container } = render(view);
    const holders = [...container.querySelectorAll('*')].filter((element) =>
      [...element.childNodes].some((node) => node.nodeType === 3 && node.textContent === HOSTILE),
    );
    expect(holders).not.toHaveLength(0);
    for (const holder of holders) expect(holder.tagName).toBe('BDI');
  });
});
