import { describe, expect, it } from 'vitest';
import { HLC_MAX_AHEAD_MS, compareHlc, createHlc, hlcMillis, hlcTime, maxHlc } from './hlc';

const T = 1_700_000_000_000;
const at = (ms: number, counter: string, device: string) => `${ms.toString(36).padStart(9, '0')}-${counter}-${device}`;

function clockAt(start: number, last?: string) {
  let time = start;
  const hlc = createHlc('dev', () => time, last);
  return { hlc, set: (t: number) => (time = t) };
}

describe('hybrid clock', () => {
  it('stamps the physical time, then counts up within one millisecond', () => {
    const { hlc } = clockAt(T);
    expect(hlc.tick()).toBe('0loyw3v28-0000-dev');
    expect(hlc.tick()).toBe('0loyw3v28-0001-dev');
    expect(hlcMillis('0loyw3v28-0001-dev')).toBe(T);
  });

  it('rolls the counter over into the next millisecond', () => {
    const { hlc } = clockAt(T, at(T, 'zzzy', 'dev'));
    expect(hlc.tick()).toBe('0loyw3v28-zzzz-dev');
    expect(hlc.tick()).toBe('0loyw3v29-0000-dev');
  });

  it('keeps its millisecond when the device time moves back', () => {
    const { hlc, set } = clockAt(T);
    hlc.tick();
    set(T - 60_000);
    expect(hlc.tick()).toBe('0loyw3v28-0001-dev');
  });

  it.each(['garbage', '', '0loyw3v28-000-x', null as unknown as string])('ignores the unreadable stamp %j', (stamp) => {
    const { hlc } = clockAt(T);
    hlc.tick();
    hlc.receive(stamp);
    expect(hlc.tick()).toBe('0loyw3v28-0001-dev');
  });

  it('moves past a stamp from the near future', () => {
    const { hlc } = clockAt(T);
    const ahead = at(T + 10_000, '0005', 'other');
    hlc.receive(ahead);
    const next = hlc.tick();
    expect(next).toBe(at(T + 10_000, '0007', 'dev'));
    expect(compareHlc(next, ahead)).toBe(1);
  });

  it('ignores a stamp beyond the margin ahead', () => {
    const { hlc } = clockAt(T);
    hlc.receive(at(T + HLC_MAX_AHEAD_MS + 1, '0000', 'forged'));
    expect(hlc.tick()).toBe('0loyw3v28-0000-dev');
    hlc.receive(at(T + HLC_MAX_AHEAD_MS, '0000', 'near'));
    expect(hlcMillis(hlc.tick())).toBe(T + HLC_MAX_AHEAD_MS);
  });

  it('starts from a readable last stamp, else from the physical time', () => {
    expect(clockAt(T - 5, at(T, '0003', 'dev')).hlc.tick()).toBe('0loyw3v28-0004-dev');
    expect(clockAt(T, 'nonsense').hlc.tick()).toBe('0loyw3v28-0000-dev');
  });

  it('compares as text and reads times tolerantly', () => {
    expect(compareHlc('0loyw3v28-0000-a', '0loyw3v28-0000-b')).toBe(-1);
    expect(compareHlc('0loyw3v28-0000-b', '0loyw3v28-0000-a')).toBe(1);
    expect(compareHlc('x', 'x')).toBe(0);
    expect(maxHlc(null, 'a')).toBe('a');
    expect(maxHlc('b', 'a')).toBe('b');
    expect(hlcMillis(null)).toBeNull();
    expect(hlcTime(['bad', null, '0loyw3v28-0000-a'])).toBe(T);
    expect(hlcTime(['bad'])).toBe(0);
  });
});
