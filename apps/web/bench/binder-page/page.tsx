// The binder benchmark's page in Chromium: the measures of binder-bench on the window.
import type { User } from '@ombrail/api-client';
import '@ombrail/tokens/tokens.css';
import '@ombrail/ui/ombrail.css';
import { binderRedraw } from './binder-bench';

const user = { id: 'u1', name: 'Ada', email: 'ada@example.test', email_verified: true, locale: 'fr' } as User;

declare global {
  interface Window {
    binderBench: { binderRedraw: (changes: number) => ReturnType<typeof binderRedraw> };
  }
}
window.binderBench = { binderRedraw: (changes) => binderRedraw(user, changes) };
