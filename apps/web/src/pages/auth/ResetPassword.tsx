import { placeholderPage } from '../placeholder';

export const ResetPasswordPage = placeholderPage<{ token?: string; email?: string }>('ResetPasswordPage');
