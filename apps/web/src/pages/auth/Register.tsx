import { placeholderPage } from '../placeholder';

export const RegisterPage = placeholderPage<{ redirect?: string }>('RegisterPage');
