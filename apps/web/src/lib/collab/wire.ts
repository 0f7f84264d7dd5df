// The server's forms of presence and members, turned into the ones the
// presence session and the screens use.
import { base64ToBytes, type CollabRole, type MemberBrief, type PresenceColor, type PresenceEntry, type PresenceHeartbeat } from '@ombrail/core';
import type { WireMember, WirePresenceEntry, WirePresenceInput } from '@ombrail/api-client';

export interface Member extends Omit<WireMember, 'role'> {
  role: CollabRole;
}

function decodeAwareness(text: string | null): Uint8Array | null {
  if (text === null || text === '') return null;
  try {
    const bytes = base64ToBytes(text);
    return bytes.byteLength === 0 ? null : bytes;
  } catch {
    // A caret that does not decode is dropped; the member stays present.
    return null;
  }
}

export function presenceFromWire(entry: WirePresenceEntry): PresenceEntry {
  const lastSeen = Date.parse(entry.last_seen_at);
  return {
    user: { id: entry.user.id, name: entry.user.name, role: entry.user.role as CollabRole, color: entry.user.color as PresenceColor },
    deviceId: entry.device_id,
    docName: entry.doc_name,
    awareness: decodeAwareness(entry.awareness),
    typing: entry.typing,
    lastSeenAt: Number.isFinite(lastSeen) ? lastSeen : 0,
  };
}

export function heartbeatToWire(heartbeat: PresenceHeartbeat): WirePresenceInput {
  return { doc_name: heartbeat.docName, awareness: heartbeat.awareness, typing: heartbeat.typing };
}

export function memberFromWire(member: WireMember): Member {
  return { ...member, role: member.role as CollabRole };
}

export function briefOf(member: Member): MemberBrief {
  return { id: member.user_id, name: member.name, role: member.role, color: member.color as PresenceColor };
}

/**
 * One entry per member: the one seen last (the earlier on a tie). The
 * server's list is kept as it is when no member shows twice.
 */
export function onePerMember(entries: readonly PresenceEntry[]): PresenceEntry[] {
  const kept = new Map<string, PresenceEntry>();
  for (const entry of entries) {
    const seen = kept.get(entry.user.id);
    if (seen === undefined || entry.lastSeenAt > seen.lastSeenAt) kept.set(entry.user.id, entry);
  }
  return kept.size === entries.length ? [...entries] : [...kept.values()];
}
