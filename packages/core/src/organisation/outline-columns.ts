// The outline's columns, apart from the view computations: the interface
// package reads them at start, before any document library is loaded.

export const OUTLINE_COLUMNS = [
  'title', 'synopsis', 'status', 'label', 'pov', 'when', 'words', 'goal', 'keywords', 'entities',
] as const;
export type OutlineColumn = (typeof OUTLINE_COLUMNS)[number];
