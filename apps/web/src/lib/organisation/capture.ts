// Pages captured by the server: the research source's citation.
import { CodedError, type CslDate, type CslItem } from '@ombrail/core';
import type { WireWebCapture } from '@ombrail/api-client';

/** A capture asked without a server, or while offline. */
export class CaptureOfflineError extends CodedError<'capture_offline'> {
  constructor() {
    super('capture_offline');
    this.name = 'CaptureOfflineError';
  }
}

export type WebCapture = Pick<WireWebCapture, 'title' | 'final_url' | 'site_name' | 'author' | 'published_at'>;

const DATE = /^(\d{4})(?:-(\d{2})(?:-(\d{2}))?)?/;

/** "2024", "2024-05" or "2024-05-07" at the start of the text; anything else is no date. */
export function cslDate(text: string | null | undefined): CslDate | undefined {
  const match = typeof text === 'string' ? DATE.exec(text) : null;
  if (!match) return undefined;
  const parts = match.slice(1).filter((part): part is string => part !== undefined).map(Number);
  return { 'date-parts': [parts] };
}

/** The address a page is known by: only an http(s) address. */
export function isWebAddress(url: unknown): url is string {
  if (typeof url !== 'string') return false;
  try {
    const protocol = new URL(url).protocol;
    return protocol === 'http:' || protocol === 'https:';
  } catch {
    // Not an address.
    return false;
  }
}

export function captureTitle(capture: Pick<WebCapture, 'title' | 'final_url'>): string {
  return capture.title?.trim() ? capture.title : capture.final_url;
}

export function webCsl(capture: WebCapture, today: string): CslItem {
  const item: CslItem = { type: 'webpage', title: captureTitle(capture), URL: capture.final_url };
  if (capture.site_name) item['container-title'] = capture.site_name;
  if (capture.author) item.author = [{ literal: capture.author }];
  const issued = cslDate(capture.published_at);
  if (issued) item.issued = issued;
  const accessed = cslDate(today);
  if (accessed) item.accessed = accessed;
  return item;
}
