import { placeholderPage } from '../placeholder';

export const SettingsDesktopPage = placeholderPage('SettingsDesktopPage');
