import { placeholderPage } from '../placeholder';

export const TwoFactorPage = placeholderPage<{ redirect?: string; challenge?: string }>('TwoFactorPage');
