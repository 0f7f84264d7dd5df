import { placeholderPage } from '../placeholder';

export const OnboardingPage = placeholderPage('OnboardingPage');
