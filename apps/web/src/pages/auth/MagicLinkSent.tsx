import { placeholderPage } from '../placeholder';

export const MagicLinkSentPage = placeholderPage('MagicLinkSentPage');
