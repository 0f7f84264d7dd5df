// Updates that Yjs's own writer cannot make, for the tests of what the server refuses.

const varUint = (value: number) => {
  const bytes: number[] = [];
  for (; value > 0x7f; value = Math.floor(value / 128)) bytes.push((value & 0x7f) | 0x80);
  return [...bytes, value];
};
const string = (text: string) => [...varUint(Buffer.byteLength(text)), ...Buffer.from(text)];

/**
 * An update that sets `nodes.x` (or another key of another top-level map)
 * to an array nested `depth` deep, written byte by byte: Yjs's writer
 * recurses and could not make a deep one.
 */
export function deepValueUpdate(depth: number, client = 4242, root = 'nodes', key = 'x'): Uint8Array {
  const item = [0x08 | 0x20, 1, ...string(root), ...string(key), 1];
  return Uint8Array.from([1, 1, ...varUint(client), 0, ...item, ...Array(depth).fill([117, 1]).flat(), 126, 0]);
}
