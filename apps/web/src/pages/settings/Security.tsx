import { placeholderPage } from '../placeholder';

export const SettingsSecurityPage = placeholderPage('SettingsSecurityPage');
