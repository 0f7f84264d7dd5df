import { placeholderPage } from '../placeholder';

export const InviteAcceptPage = placeholderPage<{ token?: string }>('InviteAcceptPage');
