import { base64ToBytes, bytesToBase64, type SyncAction } from '@ombrail/core';

// Actions are stored as JSON text; the one byte string an action carries (a
// version's snapshot) is written as base64 so that it reads back as bytes.

export function actionToJson(action: SyncAction): string {
  if (action.type !== 'version.create') return JSON.stringify(action);
  return JSON.stringify({ ...action, version: { ...action.version, snapshot: bytesToBase64(action.version.snapshot) } });
}

export function actionFromJson(text: string): SyncAction {
  const action = JSON.parse(text) as SyncAction;
  if (action.type === 'version.create' && typeof action.version.snapshot === 'string') {
    action.version.snapshot = base64ToBytes(action.version.snapshot);
  }
  return action;
}
