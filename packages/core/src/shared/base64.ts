// Byte strings travel as standard base64 with padding: on the wire, in
// stored JSON and in comment anchors.

import { fail } from './errors';

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
/** Every 12 bits as their two characters: one lookup and one append per 1.5 bytes. */
let pairs: string[] | null = null;

function pairTable(): string[] {
  pairs ??= Array.from({ length: 4096 }, (_, value) => ALPHABET[value >> 6]! + ALPHABET[value & 63]!);
  return pairs;
}

export function bytesToBase64(bytes: Uint8Array): string {
  // The engine's own encoder where it has one: one pass, no intermediate text.
  const own = (bytes as Uint8Array & { toBase64?: (this: Uint8Array) => string }).toBase64;
  if (typeof own === 'function') return own.call(bytes);
  // Not through btoa: some engines run it as slow script, and a push of a
  // day's typing would hold the page for tens of milliseconds.
  const table = pairTable();
  const whole = bytes.length - (bytes.length % 3);
  let text = '';
  for (let i = 0; i < whole; i += 3) {
    const group = (bytes[i]! << 16) | (bytes[i + 1]! << 8) | bytes[i + 2]!;
    text += table[group >> 12]! + table[group & 0xfff]!;
  }
  if (bytes.length - whole === 1) {
    const group = bytes[whole]! << 16;
    text += table[group >> 12]! + '==';
  } else if (bytes.length - whole === 2) {
    const group = (bytes[whole]! << 16) | (bytes[whole + 1]! << 8);
    text += table[group >> 12]! + ALPHABET[(group >> 6) & 63]! + '=';
  }
  return text;
}

const VALUE = new Int16Array(128).fill(-1);
for (let i = 0; i < ALPHABET.length; i += 1) VALUE[ALPHABET.charCodeAt(i)] = i;

const isSpace = (code: number) => code === 0x20 || code === 0x09 || code === 0x0a || code === 0x0c || code === 0x0d;

type OwnDecoder = (text: string) => Uint8Array;

/**
 * Reads base64 written with or without padding and broken into lines.
 * Padding may only end the text: "QQ==QQ==" is two texts run together, and
 * reading it as one would give bytes that nobody wrote.
 */
export function base64ToBytes(text: string): Uint8Array {
  // The engine's own decoder where it has one: a stored PDF of 50 MiB read
  // back from the desktop's database took this loop a third of a second. It
  // refuses a few texts the loop takes (a last group with one "="), which the
  // loop then reads as before.
  const own = (Uint8Array as unknown as { fromBase64?: OwnDecoder }).fromBase64;
  if (typeof own === 'function') {
    try {
      return own.call(Uint8Array, text);
    } catch {
      // Read below, which takes it or refuses it with its own code.
    }
  }
  return readBase64(text);
}

function readBase64(text: string): Uint8Array {
  const out = new Uint8Array(Math.floor((text.length * 3) / 4) + 3);
  let length = 0;
  let group = 0;
  let count = 0;
  let padded = false;
  for (let i = 0; i < text.length; i += 1) {
    const code = text.charCodeAt(i);
    if (isSpace(code)) continue;
    if (code === 0x3d) {
      padded = true;
      continue;
    }
    const value = code < 128 ? VALUE[code]! : -1;
    if (value < 0) fail('invalid_base64');
    if (padded) fail('invalid_base64');
    group = (group << 6) | value;
    count += 1;
    if (count === 4) {
      out[length++] = group >> 16;
      out[length++] = (group >> 8) & 0xff;
      out[length++] = group & 0xff;
      group = 0;
      count = 0;
    }
  }
  if (count === 1) fail('invalid_base64');
  if (count === 2) out[length++] = group >> 4;
  if (count === 3) {
    out[length++] = group >> 10;
    out[length++] = (group >> 2) & 0xff;
  }
  return out.slice(0, length);
}

/** Base64 for addresses: "-" and "_" in place of "+" and "/", no padding. */
export function bytesToBase64Url(bytes: Uint8Array): string {
  return bytesToBase64(bytes).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}
