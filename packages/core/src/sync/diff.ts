// A word-by-word comparison of two versions of a scene. Tokens are compared
// as integers after the common ends are stripped, and the edit search is
// bounded: past the bound it compares lines, then replaces the passage.

export interface DiffPart {
  type: 'same' | 'add' | 'del';
  text: string;
}

/** The most edits searched before a level gives up; memory grows with its square. */
export const MAX_EDITS = 2000;

const TOKEN = /[\p{L}\p{N}\p{M}]+(?:['’\u2010\u2011-][\p{L}\p{N}\p{M}]+)*|\p{White_Space}+|[^]/gu;

/** Words, runs of white space and single other characters; joined, they give the text back. */
export function tokenize(text: string): string[] {
  return text.match(TOKEN) ?? [];
}

export type Step = 'same' | 'add' | 'del';

/** Myers' greedy search; null when more than `bound` edits would be needed. */
export function editScript(a: Int32Array, b: Int32Array, bound: number): Step[] | null {
  const n = a.length;
  const m = b.length;
  const max = Math.min(n + m, bound);
  const offset = max + 1;
  const v = new Int32Array(2 * max + 3);
  // trace[d] holds the furthest x of diagonals -d-1 .. d+1 before step d.
  const trace: Int32Array[] = [];
  for (let d = 0; d <= max; d++) {
    trace.push(v.slice(offset - d - 1, offset + d + 2));
    for (let k = -d; k <= d; k += 2) {
      let x = k === -d || (k !== d && v[offset + k - 1]! < v[offset + k + 1]!) ? v[offset + k + 1]! : v[offset + k - 1]! + 1;
      let y = x - k;
      while (x < n && y < m && a[x] === b[y]) {
        x++;
        y++;
      }
      v[offset + k] = x;
      if (x >= n && y >= m) return backtrack(trace, n, m);
    }
  }
  return null;
}

function backtrack(trace: Int32Array[], n: number, m: number): Step[] {
  const steps: Step[] = [];
  let x = n;
  let y = m;
  for (let d = trace.length - 1; d >= 0; d--) {
    const row = trace[d]!;
    const at = (k: number) => row[k + d + 1]!;
    const k = x - y;
    const down = k === -d || (k !== d && at(k - 1) < at(k + 1));
    const prevK = down ? k + 1 : k - 1;
    const prevX = d === 0 ? 0 : at(prevK);
    const prevY = d === 0 ? 0 : prevX - prevK;
    while (x > prevX && y > prevY) {
      steps.push('same');
      x--;
      y--;
    }
    if (d > 0) steps.push(down ? 'add' : 'del');
    x = prevX;
    y = prevY;
  }
  return steps.reverse();
}

class Parts {
  readonly list: DiffPart[] = [];

  emit(type: Step, text: string): void {
    if (text === '') return;
    const last = this.list.at(-1);
    if (last && last.type === type) last.text += text;
    else this.list.push({ type, text });
  }
}

function numbered(lists: readonly (readonly string[])[]): Int32Array[] {
  const numbers = new Map<string, number>();
  return lists.map((list) =>
    Int32Array.from(list, (item) => {
      let number = numbers.get(item);
      if (number === undefined) {
        number = numbers.size;
        numbers.set(item, number);
      }
      return number;
    }),
  );
}

/** Emits a script: unchanged items as they are, each run of changes as its deletions, then its additions. */
function emitScript<T>(steps: readonly Step[], a: readonly T[], b: readonly T[], changed: (del: T[], add: T[]) => void, same: (item: T) => void): void {
  let i = 0;
  let j = 0;
  let del: T[] = [];
  let add: T[] = [];
  const flush = () => {
    if (del.length > 0 || add.length > 0) changed(del, add);
    del = [];
    add = [];
  };
  for (const step of steps) {
    if (step === 'same') {
      flush();
      same(a[i]!);
      i++;
      j++;
    } else if (step === 'del') {
      del.push(a[i++]!);
    } else {
      add.push(b[j++]!);
    }
  }
  flush();
}

function lines(tokens: readonly string[]): string[][] {
  const out: string[][] = [];
  let line: string[] = [];
  for (const token of tokens) {
    line.push(token);
    if (token.includes('\n')) {
      out.push(line);
      line = [];
    }
  }
  if (line.length > 0) out.push(line);
  return out;
}

function compareLines(a: readonly string[], b: readonly string[], parts: Parts): void {
  const linesA = lines(a);
  const linesB = lines(b);
  const [na, nb] = numbered([linesA.map((line) => line.join('')), linesB.map((line) => line.join(''))]);
  const steps = editScript(na!, nb!, MAX_EDITS);
  if (!steps) {
    parts.emit('del', a.join(''));
    parts.emit('add', b.join(''));
    return;
  }
  emitScript(
    steps,
    linesA,
    linesB,
    (del, add) => compareTokens(del.flat(), add.flat(), false, parts),
    (line) => parts.emit('same', line.join('')),
  );
}

function compareTokens(a: readonly string[], b: readonly string[], linesAllowed: boolean, parts: Parts): void {
  let prefix = 0;
  while (prefix < a.length && prefix < b.length && a[prefix] === b[prefix]) prefix++;
  let suffix = 0;
  while (suffix < a.length - prefix && suffix < b.length - prefix && a[a.length - 1 - suffix] === b[b.length - 1 - suffix]) suffix++;
  parts.emit('same', a.slice(0, prefix).join(''));
  const midA = a.slice(prefix, a.length - suffix);
  const midB = b.slice(prefix, b.length - suffix);
  const steps = midA.length > 0 && midB.length > 0 ? editScript(...(numbered([midA, midB]) as [Int32Array, Int32Array]), MAX_EDITS) : null;
  if (steps) {
    emitScript(
      steps,
      midA,
      midB,
      (del, add) => {
        parts.emit('del', del.join(''));
        parts.emit('add', add.join(''));
      },
      (token) => parts.emit('same', token),
    );
  } else if (linesAllowed && midA.length > 0 && midB.length > 0) {
    compareLines(midA, midB, parts);
  } else {
    parts.emit('del', midA.join(''));
    parts.emit('add', midB.join(''));
  }
  parts.emit('same', a.slice(a.length - suffix).join(''));
}

/** The parts that turn `before` into `after`, word by word. Never fails. */
export function wordDiff(before: string, after: string): DiffPart[] {
  const parts = new Parts();
  compareTokens(tokenize(before), tokenize(after), true, parts);
  return parts.list;
}
