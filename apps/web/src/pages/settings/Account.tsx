import { placeholderPage } from '../placeholder';

export const SettingsAccountPage = placeholderPage('SettingsAccountPage');
