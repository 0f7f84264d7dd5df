/** The displayed identifiers from the anchor to the item, inclusive, in displayed order. */
export function rangeIds(displayed: readonly string[], anchor: string, item: string): string[] {
  const from = displayed.indexOf(anchor);
  const to = displayed.indexOf(item);
  if (from < 0 || to < 0) return [item];
  return displayed.slice(Math.min(from, to), Math.max(from, to) + 1);
}

/** The list without the item when it holds it, else with the item appended. */
export function toggleId(list: readonly string[], item: string): string[] {
  return list.includes(item) ? list.filter((id) => id !== item) : [...list, item];
}

/** The identifiers in displayed order, without repeats; those not displayed follow in their given order. */
export function inOrder(displayed: readonly string[], ids: readonly string[]): string[] {
  const wanted = new Set(ids);
  const shown = displayed.filter((id) => wanted.has(id));
  const seen = new Set(shown);
  const rest: string[] = [];
  for (const id of ids) {
    if (seen.has(id)) continue;
    seen.add(id);
    rest.push(id);
  }
  return [...shown, ...rest];
}
