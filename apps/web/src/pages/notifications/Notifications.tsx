import { placeholderPage } from '../placeholder';

export const NotificationsPage = placeholderPage('NotificationsPage');
