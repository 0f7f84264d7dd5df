const MINUS = '\u2212';

/** "+2", "−4", "+5:30": the zone's offset at `at`, summer time included; "+0" when unreadable. */
export function timeZoneOffset(zone: string, at: Date = new Date()): string {
  let name: string | undefined;
  try {
    name = new Intl.DateTimeFormat('en-US', { timeZone: zone, timeZoneName: 'longOffset' })
      .formatToParts(at)
      .find((part) => part.type === 'timeZoneName')?.value;
  } catch {
    // A zone this engine does not know reads as UTC.
    return '+0';
  }
  const match = /^GMT([+\u2212-])(\d{1,2})(?::(\d{2}))?$/.exec(name ?? '');
  if (!match) return '+0';
  const hours = Number(match[2]);
  const minutes = Number(match[3] ?? '0');
  if (hours === 0 && minutes === 0) return '+0';
  const sign = match[1] === '+' ? '+' : MINUS;
  return `${sign}${hours}${minutes === 0 ? '' : `:${String(minutes).padStart(2, '0')}`}`;
}

/** The zones the page knows, the account's own first when the list misses it. */
export function timeZones(accountZone?: string): string[] {
  let zones: string[] = [];
  try {
    const intl = Intl as typeof Intl & { supportedValuesOf?: (key: string) => string[] };
    zones = intl.supportedValuesOf?.('timeZone') ?? [];
  } catch {
    // No list in this engine: only the account’s zone is offered.
    zones = [];
  }
  if (accountZone && !zones.includes(accountZone)) return [accountZone, ...zones];
  return zones;
}
