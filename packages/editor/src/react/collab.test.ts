import type { AwarenessUser } from '@ombrail/core';
import { act, renderHook } from '@testing-library/react';
import { Awareness, applyAwarenessUpdate, encodeAwarenessUpdate, removeAwarenessStates } from 'y-protocols/awareness';
import * as Y from 'yjs';
import { describe, expect, test } from 'vitest';
import { useScenePeers } from './collab';

describe('useScenePeers', () => {
  const user = (id: string, name: string): AwarenessUser => ({ id, name, color: 'presence-1' });

  /** A remote device of an account; its states reach `to` through a relay awareness. */
  function device(account: AwarenessUser | null): Awareness {
    const awareness = new Awareness(new Y.Doc());
    awareness.setLocalState(account ? { user: account } : { other: true });
    return awareness;
  }

  function arrive(to: Awareness, ...devices: Awareness[]): void {
    const gather = new Awareness(new Y.Doc());
    for (const d of devices) applyAwarenessUpdate(gather, encodeAwarenessUpdate(d, [d.clientID]), 'remote');
    act(() => applyAwarenessUpdate(to, encodeAwarenessUpdate(gather, devices.map((d) => d.clientID)), 'remote'));
  }

  function leave(to: Awareness, ...devices: Awareness[]): void {
    act(() => removeAwarenessStates(to, devices.map((d) => d.clientID), 'remote'));
  }

  test('two joiners make one sentence, a join and a leave two, and one own device says nothing', () => {
    const scene = new Awareness(new Y.Doc());
    const { result } = renderHook(() => useScenePeers(scene, 'anne'));
    expect(result.current).toBe('');

    const zoe = device(user('zoe', 'Zoé'));
    const bruno = device(user('bruno', 'Bruno'));
    arrive(scene, zoe, bruno);
    expect(result.current).toBe('Bruno et Zoé ont rejoint la scène.');

    const camille = device(user('camille', 'Camille'));
    arrive(scene, camille);
    leave(scene, bruno);
    expect(result.current).toBe('Bruno a quitté la scène.');
    const zoeAgain = device(user('zoe', 'Zoé'));
    const denis = device(user('denis', 'Denis'));
    arrive(scene, denis, zoeAgain);
    leave(scene, camille);
    expect(result.current).toBe('Camille a quitté la scène.');

    arrive(scene, device(user('anne', 'Anne')), device(null));
    expect(result.current).toBe('Camille a quitté la scène.');
  });

  test('a join and a leave in one change make two sentences; a new awareness starts silent, then says who is here', () => {
    const scene = new Awareness(new Y.Doc());
    const bruno = device(user('bruno', 'Bruno'));
    arrive(scene, bruno);
    const { result, rerender } = renderHook(({ awareness }) => useScenePeers(awareness, 'anne'), {
      initialProps: { awareness: scene },
    });
    expect(result.current).toBe('Bruno est aussi dans cette scène.');

    const zoe = device(user('zoe', 'Zoé'));
    const gather = new Awareness(new Y.Doc());
    applyAwarenessUpdate(gather, encodeAwarenessUpdate(zoe, [zoe.clientID]), 'remote');
    applyAwarenessUpdate(gather, encodeAwarenessUpdate(bruno, [bruno.clientID]), 'remote');
    removeAwarenessStates(gather, [bruno.clientID], 'remote');
    act(() => applyAwarenessUpdate(scene, encodeAwarenessUpdate(gather, [zoe.clientID, bruno.clientID]), 'remote'));
    expect(result.current).toBe('Zoé a rejoint la scène. Bruno a quitté la scène.');

    const empty = new Awareness(new Y.Doc());
    rerender({ awareness: empty });
    expect(result.current).toBe('');
  });
});
