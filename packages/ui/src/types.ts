import { COVER_TONES, type CoverTone } from '@ombrail/core';

export { COVER_TONES, type CoverTone };

/** Collaborators' colours: the tokens --presence-1 to --presence-3. */
export type PresenceColor = 'presence-1' | 'presence-2' | 'presence-3';

export interface Person {
  name: string;
  color?: PresenceColor;
  online?: boolean;
}

export type Status = 'idea' | 'draft' | 'revised' | 'final';

export type SyncState = 'synced' | 'syncing' | 'offline' | 'conflict' | 'error' | 'vault' | 'local';

/** The six colour labels: tokens --label-1 to --label-6. */
export type LabelIndex = 1 | 2 | 3 | 4 | 5 | 6;

export interface CoverColors {
  background: string;
  text: string;
}

/** Printed colours of a generated cover: the same in the light and dark themes. */
export const COVER_COLORS: Readonly<Record<CoverTone, CoverColors>> = {
  blue: { background: '#1e3a8a', text: '#e4e9f8' },
  sage: { background: '#2f5d46', text: '#e2efe6' },
  plum: { background: '#4c2a63', text: '#efe4f4' },
  copper: { background: '#8f3f12', text: '#fbe9de' },
  night: { background: '#14171f', text: '#d9def0' },
  stone: { background: '#4b5162', text: '#eceef3' },
};

/** The colours of a tone; a tone this version does not know draws as blue. */
export function coverColors(tone: string | undefined): CoverColors {
  return (COVER_TONES as readonly string[]).includes(tone ?? '') ? COVER_COLORS[tone as CoverTone] : COVER_COLORS.blue;
}
