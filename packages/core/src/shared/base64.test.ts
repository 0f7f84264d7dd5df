import { describe, expect, it } from 'vitest';
import { base64ToBytes, bytesToBase64 } from './base64';

describe('base64', () => {
  it('writes standard base64 with padding and reads it back', () => {
    expect(bytesToBase64(new Uint8Array([0, 255, 128]))).toBe('AP+A');
    expect(bytesToBase64(new Uint8Array([251, 255]))).toBe('+/8=');
    expect([...base64ToBytes('+/8=')]).toEqual([251, 255]);
  });

  it('round-trips more bytes than one slice', () => {
    const bytes = Uint8Array.from({ length: 0x8000 * 2 + 3 }, (_, i) => (i * 7) % 256);
    expect(base64ToBytes(bytesToBase64(bytes))).toEqual(bytes);
  });

  it('writes what the platform encoder writes, for every length remainder and every byte value', () => {
    for (let length = 0; length < 300; length += 1) {
      const bytes = Uint8Array.from({ length }, (_, i) => (i * 97 + length) % 256);
      expect(bytesToBase64(bytes)).toBe(Buffer.from(bytes).toString('base64'));
    }
  });

  it('reads line breaks and missing padding as the clean padded text', () => {
    const clean = [...base64ToBytes('SGVsbG8sIG1vbmRlIQ==')];
    expect(new TextDecoder().decode(new Uint8Array(clean))).toBe('Hello, monde!');
    for (const text of ['SGVsbG8s\r\nIG1vbmRl\nIQ==', 'SGVsbG8sIG1vbmRlIQ', ' SGVsbG8sIG1vbmRlIQ= ']) {
      expect([...base64ToBytes(text)]).toEqual(clean);
    }
    expect(base64ToBytes('').length).toBe(0);
  });

  it.each(['QQ==QQ==', 'QQ=Q', 'QUJD-A==', 'QUJDR', 'QUJDé'])('refuses %j', (text) => {
    expect(() => base64ToBytes(text)).toThrow('invalid_base64');
  });

  // Where the engine decodes base64 itself, its answer is taken; the texts
  // above must read the same without it.
  it('reads and refuses the same texts without the engine’s own decoder', () => {
    const texts = ['+/8=', 'SGVsbG8sIG1vbmRlIQ==', 'SGVsbG8s\r\nIG1vbmRl\nIQ==', 'SGVsbG8sIG1vbmRlIQ', ' SGVsbG8sIG1vbmRlIQ= ', '', 'QUJ=', 'QUI'];
    const refused = ['QQ==QQ==', 'QQ=Q', 'QUJD-A==', 'QUJDR', 'QUJDé'];
    const read = (text: string) => {
      try {
        return [...base64ToBytes(text)];
      } catch (error) {
        return String(error);
      }
    };
    const withOwn = texts.concat(refused).map(read);
    const own = Object.getOwnPropertyDescriptor(Uint8Array, 'fromBase64');
    Reflect.deleteProperty(Uint8Array, 'fromBase64');
    try {
      expect(texts.concat(refused).map(read)).toEqual(withOwn);
    } finally {
      if (own) Object.defineProperty(Uint8Array, 'fromBase64', own);
    }
    expect(withOwn.slice(texts.length).every((answer) => typeof answer === 'string' && answer.includes('invalid_base64'))).toBe(true);
  });
});
