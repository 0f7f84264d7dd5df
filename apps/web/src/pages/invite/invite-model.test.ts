import { ApiError } from '@ombrail/api-client';
import { describe, expect, it } from 'vitest';
import { inviteFailure } from './invite-model';

const status = (code: number) => new ApiError({ status: code, code: code === 410 ? 'invitation_expired' : 'not_found' });

describe('inviteFailure', () => {
  it.each([
    ['no token', undefined, null, null, 'invalid'],
    ['preview 404', 'tok', status(404), null, 'invalid'],
    ['preview 410', 'tok', status(410), null, 'expired'],
    ['preview lost on the network', 'tok', new TypeError('fetch failed'), null, 'unknown'],
    ['acceptance 410 after a good preview', 'tok', null, status(410), 'expired'],
    ['acceptance 404 after a good preview', 'tok', null, status(404), 'invalid'],
    ['acceptance refused otherwise: a message, not a failure', 'tok', null, new ApiError({ status: 403, code: 'invitation_email_mismatch' }), null],
  ])('%s', (_, token, preview, accept, kind) => {
    expect(inviteFailure(token, preview, accept)).toBe(kind);
  });
});
