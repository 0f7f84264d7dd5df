import { CodedError } from '@ombrail/core';
import { useSyncExternalStore } from 'react';
import { localStore } from '../lib/browser';

export interface ReminderSettings {
  enabled: boolean;
  /** Local time "HH:MM". */
  time: string;
}

export const REMINDER_KEY = 'ombrail.reminder';
export const REMINDER_EVENT = 'ombrail:reminder';
export const DEFAULT_REMINDER: ReminderSettings = Object.freeze({ enabled: false, time: '19:00' });
/** A reminder that fires later than this after its time (a computer waking up) is skipped. */
export const REMINDER_LATE_MS = 300_000;

export type NotificationState = NotificationPermission | 'unsupported';

const TIME = /^([01]\d|2[0-3]):([0-5]\d)$/;

export const isValidTime = (time: unknown): time is string => typeof time === 'string' && TIME.test(time);

let cachedText: string | null | undefined;
let cachedValue: ReminderSettings = DEFAULT_REMINDER;
// When storage refuses a write, the value holds for this visit.
let unsaved: ReminderSettings | null = null;

export function parseReminder(text: string | null): ReminderSettings {
  if (text === cachedText) return cachedValue;
  let value: ReminderSettings = DEFAULT_REMINDER;
  if (text !== null) {
    try {
      const stored = JSON.parse(text) as { enabled?: unknown; time?: unknown } | null;
      value = { enabled: stored?.enabled === true, time: isValidTime(stored?.time) ? stored.time : DEFAULT_REMINDER.time };
    } catch {
      // A damaged record reads as the defaults; the next save replaces it.
      value = DEFAULT_REMINDER;
    }
  }
  cachedText = text;
  cachedValue = value;
  return value;
}

function readStored(): string | null {
  try {
    return localStore()?.getItem(REMINDER_KEY) ?? null;
  } catch {
    // Storage out of reach: no reminder was kept.
    return null;
  }
}

export const readReminder = (): ReminderSettings => unsaved ?? parseReminder(readStored());

export function saveReminder(change: Partial<ReminderSettings>): ReminderSettings {
  const next = { ...readReminder(), ...change };
  if (!isValidTime(next.time)) throw new CodedError('invalid_time');
  const settings: ReminderSettings = { enabled: next.enabled === true, time: next.time };
  try {
    const storage = localStore();
    storage?.setItem(REMINDER_KEY, JSON.stringify(settings));
    // Without any storage the settings hold for this session only.
    unsaved = storage === null ? settings : null;
  } catch {
    // Storage full or blocked: the settings hold for this session and are written at the next save.
    unsaved = settings;
  }
  window.dispatchEvent(new Event(REMINDER_EVENT));
  return settings;
}

function subscribe(listener: () => void): () => void {
  const onStorage = (event: StorageEvent) => {
    if (event.key === REMINDER_KEY || event.key === null) listener();
  };
  window.addEventListener(REMINDER_EVENT, listener);
  window.addEventListener('storage', onStorage);
  return () => {
    window.removeEventListener(REMINDER_EVENT, listener);
    window.removeEventListener('storage', onStorage);
  };
}

export function useReminder(): ReminderSettings {
  return useSyncExternalStore(subscribe, readReminder, () => DEFAULT_REMINDER);
}

export function notificationState(): NotificationState {
  return typeof Notification === 'undefined' ? 'unsupported' : Notification.permission;
}

/** Must be called from a click. */
export async function requestNotifications(): Promise<NotificationState> {
  if (typeof Notification === 'undefined') return 'unsupported';
  try {
    return await Notification.requestPermission();
  } catch {
    // A browser that refuses to ask answers with the permission it already has.
    return Notification.permission;
  }
}

/** Milliseconds until the next local occurrence of `time`: today if still ahead, else tomorrow. */
export function msUntil(time: string, now: Date = new Date()): number {
  const [hours, minutes] = time.split(':').map(Number) as [number, number];
  const due = new Date(now.getFullYear(), now.getMonth(), now.getDate(), hours, minutes, 0, 0);
  if (due.getTime() <= now.getTime()) {
    // The same wall-clock time on the next calendar day, whatever its length.
    due.setFullYear(now.getFullYear(), now.getMonth(), now.getDate() + 1);
    due.setHours(hours, minutes, 0, 0);
  }
  return due.getTime() - now.getTime();
}
