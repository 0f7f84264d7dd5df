// The tracked changes of a text as the review panel lists them.

/** What makes two listed changes the same entry. */
export interface ListedChange {
  id: string;
  kind: string;
  text: string;
}

/** Same ids, kinds and texts in the same order: the panel keeps its list and does not redraw. */
export function sameChanges(a: readonly ListedChange[], b: readonly ListedChange[]): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  return a.every((change, index) => {
    const other = b[index]!;
    return change.id === other.id && change.kind === other.kind && change.text === other.text;
  });
}
