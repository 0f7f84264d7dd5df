import { placeholderPage } from '../placeholder';

export const ForgotPasswordPage = placeholderPage('ForgotPasswordPage');
