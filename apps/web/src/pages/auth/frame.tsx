// What the sign-in pages share: their card, the texts an outside error code
// may choose, and the resend countdown's wording.
import { AuthLayout, cx } from '@ombrail/ui';
import { Link } from '@tanstack/react-router';
import type { ReactNode } from 'react';
import { LEGAL } from '../../components/legal';

export function AuthPage({ children }: { children?: ReactNode }) {
  return (
    <AuthLayout termsHref={LEGAL.termsHref} privacyHref={LEGAL.privacyHref}>
      {children}
    </AuthLayout>
  );
}

// Only argument-free texts may be chosen by a code read from the address: a
// message waiting for an argument would fail to render.
const OAUTH_CODE = /^(oauth_(denied|failed|email_unverified)|auth\.oauth_[a-z_]+)$/;

/** The message key shown for a provider's failure code read from the address. */
export function oauthErrorKey(code: string, has: (key: string) => boolean): string {
  const key = `api.${code}`;
  return OAUTH_CODE.test(code) && has(key) ? key : 'api.oauth_failed';
}

/** 90 → "1:30", 5 → "0:05". */
export function countdownText(seconds: number): string {
  const whole = Math.max(0, Math.ceil(seconds));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}

/** A centred small line under a form. */
export function FootLine({ children }: { children?: ReactNode }) {
  return (
    <p className="om-small" style={{ textAlign: 'center' }}>
      {children}
    </p>
  );
}

/** A full-width link that looks like a button, to another sign-in page. */
export function LinkButton({ to, search, variant = 'secondary', large = false, children }: {
  to: string;
  search?: Record<string, string | undefined>;
  variant?: 'primary' | 'secondary';
  large?: boolean;
  children?: ReactNode;
}) {
  return (
    <Link to={to} search={search} className={cx('om-btn', `om-btn--${variant}`, large && 'om-btn--lg', 'om-btn--block')}>
      {children}
    </Link>
  );
}
