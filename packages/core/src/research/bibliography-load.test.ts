import { describe, expect, it, vi } from 'vitest';

// The real loaders, with a switch that makes the next style load fail.
const control = vi.hoisted(() => ({ failStyle: false, styleLoads: 0 }));
vi.mock('./csl-data', async (importOriginal) => {
  const real = await importOriginal<typeof import('./csl-data')>();
  return {
    ...real,
    loadStyle: async (name: Parameters<typeof real.loadStyle>[0]) => {
      control.styleLoads++;
      if (control.failStyle) throw new Error('style unavailable');
      return real.loadStyle(name);
    },
  };
});

const { formatBibliography, formatCitation } = await import('./bibliography');

const item = { id: 'a', csl: { type: 'book', title: 'Nadja', author: [{ family: 'Breton', given: 'André' }], issued: { 'date-parts': [[1928]] } } };

describe('engine creation', () => {
  it('rejects on a failed load, keeps no engine and retries on the next call', async () => {
    control.failStyle = true;
    await expect(formatBibliography([item], 'mla', 'fr')).rejects.toThrow('style unavailable');
    await expect(formatCitation(item, '', 'mla', 'fr')).rejects.toThrow('style unavailable');
    expect(control.styleLoads).toBe(2);
    control.failStyle = false;
    expect((await formatBibliography([item], 'mla', 'fr'))[0]?.text).toBe('Breton, André. Nadja. 1928.');
    expect(await formatCitation(item, 'p. 9', 'mla', 'fr')).toBe('(Breton 9)');
    // The engine is kept once made: one more load in all, none for the other language's engine yet.
    expect(control.styleLoads).toBe(3);
  });

  it('shares one engine between calls made at once', async () => {
    const before = control.styleLoads;
    const results = await Promise.all([
      formatBibliography([item], 'chicago', 'en'),
      formatCitation(item, '', 'chicago', 'en-GB'),
      formatBibliography([item], 'chicago', 'en'),
    ]);
    expect(control.styleLoads - before).toBe(1);
    expect(results[1]).toBe('(Breton 1928)');
    expect(results[0]).toEqual(results[2]);
  });
});
