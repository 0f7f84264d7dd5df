import { placeholderPage } from '../placeholder';

export const LoginPage = placeholderPage<{ redirect?: string; oauthError?: string }>('LoginPage');
