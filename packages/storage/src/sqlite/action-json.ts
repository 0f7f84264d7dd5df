import type { SyncAction } from '@ombrail/core';

// Actions are stored as JSON text; the one byte string an action carries (a
// version's snapshot) is written as base64 so that it reads back as bytes.

function toBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}

function fromBase64(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export function actionToJson(action: SyncAction): string {
  if (action.type !== 'version.create') return JSON.stringify(action);
  return JSON.stringify({ ...action, version: { ...action.version, snapshot: toBase64(action.version.snapshot) } });
}

export function actionFromJson(text: string): SyncAction {
  const action = JSON.parse(text) as SyncAction;
  if (action.type === 'version.create' && typeof action.version.snapshot === 'string') {
    action.version.snapshot = fromBase64(action.version.snapshot);
  }
  return action;
}
